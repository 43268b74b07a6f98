#include "escapes/escape_clauses.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "escapes/escape_functions.h"

namespace vordad {

namespace {

// Deeper nesting is refused rather than followed down the stack.
constexpr int kMaxDepth = 64;
// The most of the client's text an error message quotes.
constexpr size_t kExcerpt = 40;
// A function's arguments that its spelling can name ($1 to $9); past them
// only their count matters, for the message.
constexpr size_t kMaxArguments = 9;
// Longer than any ODBC type name of CONVERT.
constexpr size_t kLongestTypeName = 32;

std::string Excerpt(const std::string& s) {
    if (s.size() <= kExcerpt)
        return s;
    return s.substr(0, kExcerpt) + "...";
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c;
        if (c == '\'')
            q += '\'';
    }
    return q + "'";
}

// n digits at s[at] making a number from least to most.
bool Digits(const std::string& s, size_t at, size_t n, int least, int most) {
    if (at + n > s.size())
        return false;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
        v = v * 10 + (s[i] - '0');
    }
    return v >= least && v <= most;
}

bool IsDate(const std::string& s, size_t at) {
    return Digits(s, at, 4, 0, 9999) && s[at + 4] == '-' && Digits(s, at + 5, 2, 1, 12) && s[at + 7] == '-' &&
           Digits(s, at + 8, 2, 1, 31);
}

// hh:mm:ss, then an optional fraction of 1 to 9 digits, to the end.
bool IsTime(const std::string& s, size_t at) {
    if (!(Digits(s, at, 2, 0, 23) && s[at + 2] == ':' && Digits(s, at + 3, 2, 0, 59) && s[at + 5] == ':' &&
          Digits(s, at + 6, 2, 0, 59)))
        return false;
    size_t end = at + 8;
    if (end == s.size())
        return true;
    if (s[end] != '.')
        return false;
    size_t digits = s.size() - end - 1;
    for (size_t i = end + 1; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return digits >= 1 && digits <= 9;
}

// Every clause is translated into one buffer, out_: a function's
// arguments are translated in place, then its spelling is written after
// them from their spans, and moved down over them. Nothing is copied per
// level of nesting, and the buffer never holds more than twice the bound.
class Translator {
public:
    Translator(const EscapeContext& context, const std::string& s, const EscapeRoom& room)
        : c_(context), s_(s), room_(room), limit_(2 * s.size() + kEscapeSlack) {}

    bool Run(std::string& out) {
        if (!Reserve(std::min(s_.size() + 32, limit_)) || !Segment("", 0))
            return false;
        out.swap(out_);
        return true;
    }
    unsigned Clauses() const { return clauses_; }
    ServerError error;

private:
    // An argument of a function: its translation, trimmed, in out_.
    struct Argument {
        size_t begin = 0, end = 0;
        bool simple = false;
        size_t Length() const { return end - begin; }
    };

    bool NameAt(size_t i) const { return i < s_.size() && NameChar(c_.dialect, s_[i]); }
    void SkipSpaces() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }

    bool Syntax(const std::string& text) {
        error = VORDAD_ERROR(States::kSyntaxError, 0, text);
        return false;
    }
    bool NotCapable(const std::string& text) {
        error = VORDAD_ERROR(States::kNotCapable, 0, text);
        return false;
    }
    bool Overgrown() {
        error = VORDAD_ERRORF(States::kGeneralError, 0,
                              "the escape clauses translate to more than twice the text's %zu bytes and %zu KiB more",
                              s_.size(), kEscapeSlack / 1024);
        return false;
    }

    // A buffer of at least need bytes, its room asked for first. It grows
    // by doubling up to the bound; past it only for a function's spelling,
    // by what that needs at once.
    bool Reserve(size_t need) {
        if (need <= out_.capacity())
            return true;
        size_t room = std::max(need, std::min(2 * out_.capacity(), limit_));
        if (room_ && !room_(room, error))
            return false;
        // Grown by hand: reserve() on a string may double past the room asked for.
        std::string bigger;
        bigger.reserve(room);
        bigger.append(out_);
        out_.swap(bigger);
        return true;
    }
    // Room for n more bytes of translation.
    bool Grow(size_t n) {
        if (out_.size() + n > limit_)
            return Overgrown();
        return Reserve(out_.size() + n);
    }
    bool Put(char c) {
        if (!Grow(1))
            return false;
        out_ += c;
        return true;
    }
    bool Put(const char* p, size_t n) {
        if (!Grow(n))
            return false;
        out_.append(p, n);
        return true;
    }
    bool Put(const char* t) { return Put(t, std::strlen(t)); }
    bool Put(const std::string& t) { return Put(t.data(), t.size()); }
    bool PutInput(size_t from, size_t to) { return Put(s_.data() + from, to - from); }
    // What the translation writes of its own rather than copies of the
    // text (the engine's words, the markers' numbers, blanks) widens the
    // bound by as much: only the text's bytes, each time they are copied,
    // count against it.
    bool Own(const char* t) {
        limit_ += std::strlen(t);
        return Put(t);
    }
    bool Own(const std::string& t) {
        limit_ += t.size();
        return Put(t);
    }

    // Appends the translation from i_ up to the first character of stops
    // outside parentheses (not taken), or to the end of the text.
    bool Segment(const char* stops, int depth) {
        size_t base = out_.size();
        int parens = 0;
        while (i_ < s_.size()) {
            char c = s_[i_];
            Lexeme l = SkipLexeme(c_.dialect, s_, i_);
            if (l.end) {
                if (!PutInput(i_, l.end))
                    return false;
                i_ = l.end;
                continue;
            }
            if (parens == 0 && std::strchr(stops, c))
                return true;
            if (c == '{') {
                if (!Clause(base, depth + 1))
                    return false;
                continue;
            }
            if (c == '}') {
                if (depth > 0)
                    return Syntax("an escape clause has unbalanced parentheses before its '}'");
                return Syntax("the '}' at offset " + std::to_string(i_) + " closes no escape clause");
            }
            if (c == '(') {
                ++parens;
            } else if (c == ')' && parens > 0) {
                --parens;
            } else if (c == '?') {
                if (!Put(c_.dialect == SqlDialect::Postgres ? '$' : '?') || !Own(std::to_string(++markers_)))
                    return false;
                ++i_;
                continue;
            } else if (NameAt(i_)) {
                size_t end = i_;
                while (NameAt(end))
                    ++end;
                if (!PutInput(i_, end))
                    return false;
                i_ = end;
                continue;
            }
            if (!Put(c))
                return false;
            ++i_;
        }
        return true;
    }

    // Whether a and b side by side would run together: two names into one,
    // two literals or quoted names into one with a doubled quote inside.
    bool RunTogether(char a, char b) const {
        return (NameChar(c_.dialect, a) && NameChar(c_.dialect, b)) || (a == b && (a == '\'' || a == '"'));
    }

    // At '{': the clause's translation, kept apart from the text around it
    // (what its segment wrote from base) by a blank where the two would
    // otherwise run together.
    bool Clause(size_t base, int depth) {
        if (depth > kMaxDepth)
            return Syntax("escape clauses are nested more than " + std::to_string(kMaxDepth) + " deep");
        size_t start = out_.size();
        if (!ClauseBody(depth))
            return false;
        ++clauses_;
        if (out_.size() == start)
            return true;
        if (start > base && RunTogether(out_[start - 1], out_[start])) {
            ++limit_;
            if (!Grow(1))
                return false;
            out_.insert(start, 1, ' ');
        }
        if (i_ < s_.size() && RunTogether(out_.back(), s_[i_]))
            return Own(" ");
        return true;
    }

    bool ClauseBody(int depth) {
        size_t open = i_++;
        SkipSpaces();
        if (i_ < s_.size() && s_[i_] == '?')
            return NotCapable("the escape clause {? = call ...}: a procedure's return value is not supported");
        size_t k = i_;
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])))
            ++i_;
        std::string keyword = Lower(s_.substr(k, i_ - k));
        if (NameAt(i_))
            keyword = Lower(s_.substr(k, std::min<size_t>(kExcerpt, s_.size() - k)));
        if (keyword.empty())
            return Syntax("the '{' at offset " + std::to_string(open) +
                          " opens no escape clause: d, t, ts, fn, oj, escape or call must follow it");
        if (keyword == "d" || keyword == "t" || keyword == "ts")
            return DateTime(keyword);
        if (keyword == "fn")
            return Function(depth);
        if (keyword == "oj" || keyword == "call") {
            if (keyword == "call" && c_.dialect == SqlDialect::Sqlite)
                return NotCapable("the escape clause {call ...}: SQLite has no stored procedures");
            size_t body = out_.size();
            if (!Segment("}", depth) || !Close(keyword))
                return false;
            while (out_.size() > body && std::isspace(static_cast<unsigned char>(out_.back())))
                out_.pop_back();
            size_t blanks = 0;
            while (body + blanks < out_.size() && std::isspace(static_cast<unsigned char>(out_[body + blanks])))
                ++blanks;
            if (body + blanks == out_.size())
                return Syntax("the escape clause {" + keyword + "} is empty");
            if (keyword == "oj") {
                out_.erase(body, blanks);
                return true;
            }
            // Functions are PostgreSQL's procedures that return rows.
            static const char kSelect[] = "SELECT * FROM ";
            constexpr size_t kSelectLength = sizeof kSelect - 1;
            limit_ += kSelectLength;
            if (blanks < kSelectLength && !Grow(kSelectLength - blanks))
                return false;
            out_.replace(body, blanks, kSelect, kSelectLength);
            if (out_.back() != ')')
                return Own("()");
            return true;
        }
        if (keyword == "escape") {
            size_t from = 0, to = 0;
            std::string content;
            if (!Literal(from, to, content) || content.empty())
                return Syntax(
                    "the escape clause {escape ...} takes the escape character as a literal, as in "
                    "{escape '\\'}");
            if (!Close(keyword))
                return false;
            return Own("ESCAPE ") && PutInput(from, to);
        }
        return Syntax("unknown escape clause {" + keyword + " ...}: d, t, ts, fn, oj, escape and call are known");
    }

    // The closing '}' of the clause, after blanks.
    bool Close(const std::string& keyword) {
        SkipSpaces();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            return true;
        }
        if (i_ >= s_.size())
            return Syntax("the escape clause {" + keyword + " ...} has no closing '}'");
        return Syntax("unexpected text in the escape clause {" + keyword + " ...}: " + Excerpt(s_.substr(i_)));
    }

    // A string literal after blanks: where it stands in the text, and its
    // characters.
    bool Literal(size_t& from, size_t& to, std::string& content) {
        SkipSpaces();
        if (i_ >= s_.size() || s_[i_] != '\'')
            return false;
        size_t end = SkipLexeme(c_.dialect, s_, i_).end;
        if (end < i_ + 2 || s_[end - 1] != '\'')
            return false;
        from = i_;
        to = end;
        for (size_t j = i_ + 1; j + 1 < end; ++j) {
            content += s_[j];
            if (s_[j] == '\'')
                ++j;
        }
        i_ = end;
        return true;
    }

    bool DateTime(const std::string& keyword) {
        static const char* const kForms[] = {"'yyyy-mm-dd'", "'hh:mm:ss'", "'yyyy-mm-dd hh:mm:ss[.f...]'"};
        int kind = keyword == "d" ? 0 : keyword == "t" ? 1 : 2;
        size_t from = 0, to = 0;
        std::string v;
        if (!Literal(from, to, v))
            return Syntax("the escape clause {" + keyword + " ...} takes a literal " + kForms[kind]);
        bool valid = kind == 0   ? v.size() == 10 && IsDate(v, 0)
                     : kind == 1 ? IsTime(v, 0)
                                 : v.size() >= 19 && IsDate(v, 0) && v[10] == ' ' && IsTime(v, 11);
        if (!valid)
            return Syntax("{" + keyword + " '" + Excerpt(v) + "'} is not a valid " +
                          (kind == 0   ? "date"
                           : kind == 1 ? "time"
                                       : "timestamp") +
                          ": the form is " + kForms[kind]);
        if (!Close(keyword))
            return false;
        if (c_.dialect == SqlDialect::Postgres && !Own(kind == 0 ? "DATE " : kind == 1 ? "TIME " : "TIMESTAMP "))
            return false;
        return PutInput(from, to);
    }

    bool Function(int depth) {
        size_t start = out_.size();
        SkipSpaces();
        size_t k = i_;
        while (NameAt(i_))
            ++i_;
        std::string name = s_.substr(k, i_ - k);
        if (name.empty())
            return Syntax("the escape clause {fn ...} names no function");
        std::string clause = "{fn " + name + "}";
        SkipSpaces();
        if (i_ >= s_.size() || s_[i_] != '(')
            return Syntax(clause + ": '(' must follow the function's name");
        ++i_;
        Argument args[kMaxArguments];
        size_t count = 0, firstEmpty = SIZE_MAX;
        for (;;) {
            size_t from = out_.size();
            if (!Segment(",)", depth))
                return false;
            if (i_ >= s_.size())
                return Syntax(clause + ": the arguments have no closing ')'");
            Argument a = Trimmed(from);
            if (a.begin == a.end && firstEmpty == SIZE_MAX)
                firstEmpty = count;
            if (count < kMaxArguments)
                args[count] = a;
            ++count;
            if (s_[i_++] == ')')
                break;
        }
        if (count == 1 && firstEmpty == 0)
            count = 0;
        else if (firstEmpty != SIZE_MAX)
            return Syntax(clause + ": argument " + std::to_string(firstEmpty + 1) + " is empty");
        if (!Close("fn " + name))
            return false;
        if (Lower(name) == "convert") {
            if (count != 2)
                return Syntax("{fn CONVERT(value, type)} takes 2 arguments");
            const Argument& type = args[1];
            const char* spelling = type.Length() <= kLongestTypeName
                                       ? ConvertSpelling(c_.dialect, out_.substr(type.begin, type.Length()))
                                       : nullptr;
            if (!spelling)
                return Syntax(
                    "{fn CONVERT}: " + Excerpt(out_.substr(type.begin, std::min(type.Length(), kExcerpt + 1))) +
                    " is not an ODBC type name (SQL_INTEGER, SQL_VARCHAR and so on)");
            return Expand(spelling, args, 1, start);
        }
        bool known = false;
        const EscapeFunction* f = FindEscapeFunction(c_.dialect, name, count, known);
        if (!f) {
            if (known)
                return Syntax(clause + " does not take " + std::to_string(count) + " argument" +
                              (count == 1 ? "" : "s"));
            return Syntax("unknown scalar function " + name + " in the escape clause " + clause);
        }
        return Expand(f->spelling, args, count, start);
    }

    // The argument translated from from to the end of out_: its trailing
    // blanks dropped, its leading ones skipped, and whether it is simple.
    Argument Trimmed(size_t from) {
        while (out_.size() > from && std::isspace(static_cast<unsigned char>(out_.back())))
            out_.pop_back();
        Argument a;
        a.begin = from;
        while (a.begin < out_.size() && std::isspace(static_cast<unsigned char>(out_[a.begin])))
            ++a.begin;
        a.end = out_.size();
        if (a.begin == a.end)
            return a;
        // The argument read as a text of its own: what stands before it is
        // no E of an E'...' literal, nor a name before a '$'.
        if (a.begin > 0) {
            char before = out_[a.begin - 1];
            out_[a.begin - 1] = ' ';
            a.simple = Simple(a.begin);
            out_[a.begin - 1] = before;
        } else {
            a.simple = Simple(a.begin);
        }
        return a;
    }

    // Whether the argument from b to the end of out_ can stand in an
    // expression without parentheses: one literal, or a name, number or
    // marker, maybe with one parenthesised list after it (a call) that ends
    // the argument.
    bool Simple(size_t b) const {
        const std::string& a = out_;
        Lexeme whole = SkipLexeme(c_.dialect, a, b);
        if (whole.end)
            return whole.end == a.size() && !whole.comment;
        size_t i = b;
        while (i < a.size() && (NameChar(c_.dialect, a[i]) || a[i] == '.' || a[i] == '?' || a[i] == '$'))
            ++i;
        if (i == a.size())
            return true;
        if (a[i] != '(')
            return false;
        int depth = 0;
        while (i < a.size()) {
            if (Lexeme l = SkipLexeme(c_.dialect, a, i); l.end) {
                i = l.end;
                continue;
            }
            if (a[i] == '(')
                ++depth;
            else if (a[i] == ')' && --depth == 0)
                return i + 1 == a.size();
            ++i;
        }
        return false;
    }

    // The spelling with the arguments put in, written after them and moved
    // down to start, where the clause began. Its length is known first, so
    // that a spelling past the bound is refused before it is written; of
    // it, only the arguments are the text's bytes.
    bool Expand(const char* spelling, const Argument* args, size_t count, size_t start) {
        std::string user, dataSource;
        size_t length = 0, own = 0;
        for (const char* p = spelling; *p; ++p) {
            if (*p == '$' && p[1] >= '1' && p[1] <= '9' && static_cast<size_t>(p[1] - '1') < count) {
                const Argument& a = args[static_cast<size_t>(p[1] - '1')];
                length += a.Length();
                own += a.simple ? 0 : 2;
                ++p;
            } else if (*p == '$' && (p[1] == 'U' || p[1] == 'D')) {
                std::string& q = p[1] == 'U' ? user : dataSource;
                q = Quoted(p[1] == 'U' ? c_.user : c_.dataSource);
                own += q.size();
                ++p;
            } else {
                ++own;
            }
        }
        length += own;
        limit_ += own;
        if (start + length > limit_)
            return Overgrown();
        size_t from = out_.size();
        if (!Reserve(from + length))
            return false;
        // Reserved: appending from out_ itself moves nothing.
        for (const char* p = spelling; *p; ++p) {
            if (*p == '$' && p[1] >= '1' && p[1] <= '9' && static_cast<size_t>(p[1] - '1') < count) {
                const Argument& a = args[static_cast<size_t>(p[1] - '1')];
                if (!a.simple)
                    out_ += '(';
                out_.append(out_.data() + a.begin, a.Length());
                if (!a.simple)
                    out_ += ')';
                ++p;
            } else if (*p == '$' && (p[1] == 'U' || p[1] == 'D')) {
                out_ += p[1] == 'U' ? user : dataSource;
                ++p;
            } else {
                out_ += *p;
            }
        }
        out_.erase(start, from - start);
        return true;
    }

    const EscapeContext& c_;
    const std::string& s_;
    const EscapeRoom& room_;
    std::string out_;
    size_t i_ = 0;
    size_t limit_;
    unsigned markers_ = 0;
    unsigned clauses_ = 0;
};

}  // namespace

bool TranslateEscapes(const EscapeContext& context, std::string& text, ServerError& error, const EscapeRoom& room) {
    // Most texts hold no brace at all.
    if (text.find('{') == std::string::npos && text.find('}') == std::string::npos)
        return true;
    Translator t(context, text, room);
    std::string out;
    if (!t.Run(out)) {
        error = std::move(t.error);
        return false;
    }
    if (t.Clauses())
        text = std::move(out);
    return true;
}

}  // namespace vordad
