/*
 * Walks the script once, jumping over quoted texts and comments with the lexer's help, and cuts at
 * each semicolon found outside parentheses. Every piece then goes through one function that strips
 * leading blanks and comments, drops empty pieces and works out the starting line.
 */
#include "appcore/setup/SqlScriptSplitter.h"

#include "appcore/db/SqlLexing.h"

namespace zelmo::setup
{

namespace
{

// The first position from `from` that is neither blank nor comment.
int skipBlanks(const QString &s, int from, int to)
{
    int i = from;
    while (i < to) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        // Quoted text is inert for the lexer too, but it belongs to the statement, so only
        // characters that can open a comment are tried.
        const bool comment = s[i] == QLatin1Char('-') || s[i] == QLatin1Char('/');
        const int inert = comment ? db::inertSqlLength(s, i) : 0;
        if (inert == 0)
            return i;
        i += inert;
    }
    return to;
}

class Splitter
{
public:
    explicit Splitter(const QString &script) : s(script), n(int(script.size())) {}

    std::vector<ScriptStatement> run()
    {
        int start = 0;
        int depth = 0;
        int i = 0;
        while (i < n) {
            const int inert = db::inertSqlLength(s, i);
            if (inert > 0) {
                i += inert;
                continue;
            }
            const QChar c = s[i];
            if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                // A stray ')' must not push the depth below zero, or later semicolons would no
                // longer cut.
                if (depth > 0)
                    --depth;
            } else if (c == QLatin1Char(';') && depth == 0) {
                // For "a;b" this adds offsets 0 to 1 with end 2; the call after the loop adds 2 to
                // 3 with end 3.
                add(start, i, i + 1);
                start = i + 1;
            }
            ++i;
        }
        add(start, n, n);
        // Moving the list out leaves the object spent, so run() serves once per Splitter.
        return std::move(out);
    }

private:
    void add(int from, int to, int end)
    {
        // Leading comments are dropped so that the line is the statement's own.
        const int first = skipBlanks(s, from, to);
        if (first >= to)
            return;
        // Statements come in order, so lines are counted once.
        for (; counted < first; ++counted) {
            if (s[counted] == QLatin1Char('\n'))
                ++line;
        }
        ScriptStatement st;
        st.text = s.mid(first, to - first).trimmed();
        st.line = line;
        st.end = end;
        out.push_back(std::move(st));
    }

    // A reference, not a copy: the script must outlive the Splitter.
    const QString &s;
    const int n;
    std::vector<ScriptStatement> out;
    int counted = 0;
    int line = 1;
};

} // namespace

std::vector<ScriptStatement> splitSqlScript(const QString &script)
{
    return Splitter(script).run();
}

} // namespace zelmo::setup
