#include "escapes/escape_clauses.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "escapes/escape_functions.h"

namespace vordad {

namespace {

// Deeper nesting is refused rather than followed down the stack.
constexpr int kMaxDepth = 64;
// The most of the client's text an error message quotes.
constexpr size_t kExcerpt = 40;
// A function whose spelling repeats an argument doubles or triples what is
// nested in it, so the translation is bounded: twice the text, or 16 MiB.
constexpr size_t kLeastOutputLimit = 16u * 1024 * 1024;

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

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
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

class Translator {
public:
    Translator(const EscapeContext& context, const std::string& s)
        : c_(context), s_(s), limit_(std::max(kLeastOutputLimit, 2 * s.size())) {}

    bool Run(std::string& out) { return Segment(out, "", 0); }
    unsigned Clauses() const { return clauses_; }
    ServerError error;

private:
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

    // Appends the translation from i_ up to the first character of stops
    // outside parentheses (not taken), or to the end of the text.
    bool Segment(std::string& out, const char* stops, int depth) {
        int parens = 0;
        while (i_ < s_.size()) {
            char c = s_[i_];
            Lexeme l = SkipLexeme(c_.dialect, s_, i_);
            if (l.end) {
                out.append(s_, i_, l.end - i_);
                i_ = l.end;
                continue;
            }
            if (parens == 0 && std::strchr(stops, c))
                return true;
            if (c == '{') {
                if (!Clause(out, depth + 1))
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
                out += c_.dialect == SqlDialect::Postgres ? '$' : '?';
                out += std::to_string(++markers_);
                ++i_;
                continue;
            } else if (NameAt(i_)) {
                size_t end = i_;
                while (NameAt(end))
                    ++end;
                out.append(s_, i_, end - i_);
                i_ = end;
                continue;
            }
            out += c;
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
    // by a blank where the two would otherwise run together.
    bool Clause(std::string& out, int depth) {
        if (depth > kMaxDepth)
            return Syntax("escape clauses are nested more than " + std::to_string(kMaxDepth) + " deep");
        std::string t;
        if (!ClauseBody(t, depth))
            return false;
        ++clauses_;
        if (!t.empty() && !out.empty() && RunTogether(out.back(), t.front()))
            out += ' ';
        out += t;
        if (!t.empty() && i_ < s_.size() && RunTogether(t.back(), s_[i_]))
            out += ' ';
        return true;
    }

    bool ClauseBody(std::string& out, int depth) {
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
            return DateTime(out, keyword);
        if (keyword == "fn")
            return Function(out, depth);
        if (keyword == "oj" || keyword == "call") {
            if (keyword == "call" && c_.dialect == SqlDialect::Sqlite)
                return NotCapable("the escape clause {call ...}: SQLite has no stored procedures");
            std::string body;
            if (!Segment(body, "}", depth) || !Close(keyword))
                return false;
            body = Trim(body);
            if (body.empty())
                return Syntax("the escape clause {" + keyword + "} is empty");
            if (keyword == "oj") {
                out += body;
            } else {
                // Functions are PostgreSQL's procedures that return rows.
                out += "SELECT * FROM " + body;
                if (body.back() != ')')
                    out += "()";
            }
            return true;
        }
        if (keyword == "escape") {
            std::string raw, content;
            if (!Literal(raw, content) || content.empty())
                return Syntax(
                    "the escape clause {escape ...} takes the escape character as a literal, as in "
                    "{escape '\\'}");
            if (!Close(keyword))
                return false;
            out += "ESCAPE " + raw;
            return true;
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

    // A string literal after blanks: as written, and its characters.
    bool Literal(std::string& raw, std::string& content) {
        SkipSpaces();
        if (i_ >= s_.size() || s_[i_] != '\'')
            return false;
        size_t end = SkipLexeme(c_.dialect, s_, i_).end;
        if (end < i_ + 2 || s_[end - 1] != '\'')
            return false;
        raw = s_.substr(i_, end - i_);
        for (size_t j = i_ + 1; j + 1 < end; ++j) {
            content += s_[j];
            if (s_[j] == '\'')
                ++j;
        }
        i_ = end;
        return true;
    }

    bool DateTime(std::string& out, const std::string& keyword) {
        static const char* const kForms[] = {"'yyyy-mm-dd'", "'hh:mm:ss'", "'yyyy-mm-dd hh:mm:ss[.f...]'"};
        int kind = keyword == "d" ? 0 : keyword == "t" ? 1 : 2;
        std::string raw, v;
        if (!Literal(raw, v))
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
        if (c_.dialect == SqlDialect::Postgres)
            out += kind == 0 ? "DATE " : kind == 1 ? "TIME " : "TIMESTAMP ";
        out += raw;
        return true;
    }

    bool Function(std::string& out, int depth) {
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
        std::vector<std::string> args;
        for (;;) {
            std::string a;
            if (!Segment(a, ",)", depth))
                return false;
            if (i_ >= s_.size())
                return Syntax(clause + ": the arguments have no closing ')'");
            args.push_back(Trim(a));
            if (s_[i_++] == ')')
                break;
        }
        if (args.size() == 1 && args[0].empty())
            args.clear();
        for (size_t n = 0; n < args.size(); ++n)
            if (args[n].empty())
                return Syntax(clause + ": argument " + std::to_string(n + 1) + " is empty");
        if (!Close("fn " + name))
            return false;
        if (Lower(name) == "convert") {
            if (args.size() != 2)
                return Syntax("{fn CONVERT(value, type)} takes 2 arguments");
            const char* spelling = ConvertSpelling(c_.dialect, args[1]);
            if (!spelling)
                return Syntax("{fn CONVERT}: " + Excerpt(args[1]) +
                              " is not an ODBC type name (SQL_INTEGER, SQL_VARCHAR and so on)");
            args.pop_back();
            return Expand(spelling, args, out);
        }
        bool known = false;
        const EscapeFunction* f = FindEscapeFunction(c_.dialect, name, args.size(), known);
        if (!f) {
            if (known)
                return Syntax(clause + " does not take " + std::to_string(args.size()) + " argument" +
                              (args.size() == 1 ? "" : "s"));
            return Syntax("unknown scalar function " + name + " in the escape clause " + clause);
        }
        return Expand(f->spelling, args, out);
    }

    // Whether an argument can stand in an expression without parentheses:
    // one literal, or a name, number or marker, maybe with one parenthesised
    // list after it (a call) that ends the argument.
    bool Simple(const std::string& a) const {
        Lexeme whole = SkipLexeme(c_.dialect, a, 0);
        if (whole.end)
            return whole.end == a.size() && !whole.comment;
        size_t i = 0;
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

    bool Expand(const char* spelling, const std::vector<std::string>& args, std::string& out) {
        for (const char* p = spelling; *p; ++p) {
            if (*p == '$' && p[1] >= '1' && p[1] <= '9' && static_cast<size_t>(p[1] - '1') < args.size()) {
                const std::string& a = args[static_cast<size_t>(p[1] - '1')];
                out += Simple(a) ? a : "(" + a + ")";
                ++p;
            } else if (*p == '$' && (p[1] == 'U' || p[1] == 'D')) {
                out += Quoted(p[1] == 'U' ? c_.user : c_.dataSource);
                ++p;
            } else {
                out += *p;
            }
            if (out.size() > limit_) {
                error = VORDAD_ERRORF(States::kGeneralError, 0, "the escape clauses translate to more than %zu bytes",
                                      limit_);
                return false;
            }
        }
        return true;
    }

    const EscapeContext& c_;
    const std::string& s_;
    size_t i_ = 0;
    size_t limit_;
    unsigned markers_ = 0;
    unsigned clauses_ = 0;
};

}  // namespace

bool TranslateEscapes(const EscapeContext& context, std::string& text, ServerError& error) {
    // Most texts hold no brace at all.
    if (text.find('{') == std::string::npos && text.find('}') == std::string::npos)
        return true;
    Translator t(context, text);
    std::string out;
    out.reserve(text.size() + 32);
    if (!t.Run(out)) {
        error = std::move(t.error);
        return false;
    }
    if (t.Clauses())
        text = std::move(out);
    return true;
}

}  // namespace vordad
