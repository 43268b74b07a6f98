// Requests from a hostile client as vordad serves them: decoded, handled
// by a session on an in-memory SQLite database, and answered. Whatever the
// requests, the session must not crash, leak or fail to encode its reply.
#include <cstdio>
#include <memory>

#include "auth/databases.h"
#include "auth/login_policy.h"
#include "backends/sqlite/sqlite_backend.h"
#include "options.h"
#include "wire/messages.h"
#include "server_log.h"
#include "session/request_interrupts.h"
#include "session/session.h"
#include "session_input.h"

namespace {

struct World {
    World() : policy("", true) {
        vordad::SqliteSettings settings;
        settings.path = ":memory:";
        databases = vordad::Databases::Single(std::make_unique<vordad::SqliteBackend>(settings));
        vordad::ServerError error;
        if (!databases->Initialise(error))
            __builtin_trap();
        std::string message;
        log.Open("/dev/null", message);
    }
    std::unique_ptr<vordad::Databases> databases;
    vordad::LoginPolicy policy;
    vordad::ServerOptions options;
    vordad::ServerLog log;
    vordad::RequestInterrupts interrupts;
};

World& TheWorld() {
    static World* world = new World;
    return *world;
}

// A reply must encode, with its length agreeing with its frame.
void Answer(vordad::Session& session, vordo::CQMessage& message) {
    vordo::ReplyCode rc = session.Handle(message);
    message.returnCode()->value = rc;
    int status = vordo::STATUS_SERVER;
    if (!message.EncodeReply(status) || message.FrameLength() + vordo::kReplyPrefixSize != message.FrameSize())
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 16)
        return 0;
    World& world = TheWorld();
    vordad::Session session(1, -1, true, *world.databases, world.policy, world.options, world.log, world.interrupts);
    {
        vordo::ConnectRequest connect;
        vordo::String source, user, password;
        source.SetString("fuzz");
        if (!connect.SetLogin(source, user, password))
            return 0;
        Answer(session, connect);
    }
    size_t offset = 0;
    vfuzz::Request request;
    for (int n = 0; n < 64 && !session.Ended() && vfuzz::NextRequest(data, size, &offset, request); ++n) {
        std::unique_ptr<vordo::CQMessage> message(vordo::CreateMessage(request.code));
        if (!message)
            continue;
        std::vector<uint8_t> elements(request.elements, request.elements + request.length);
        int status = vordo::STATUS_SERVER;
        // As the session's own loop: a request that does not decode ends it.
        if (!message->DecodeRequest(elements.data(), request.length, status))
            break;
        Answer(session, *message);
    }
    return 0;
}
