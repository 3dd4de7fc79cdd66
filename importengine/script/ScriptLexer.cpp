/*
 * Turns script text into a list of tokens in one pass. tokenize skips blanks and comments, picks a
 * reader by the next character, and stamps each token with the line and column where it began. The
 * methods share m_pos and move it forward, and peek answers a null character past the end, which
 * is what stops the loops. Newlines are counted in skipBlanksAndComments alone, which is enough
 * because no token can span lines. The source is held by reference and must outlive the lexer.
 */
#include "importengine/script/ScriptLexer.h"

namespace zelmo::script
{

ScriptLexer::ScriptLexer(const QString &source) : m_src(source)
{
}

QChar ScriptLexer::peek(int ahead) const
{
    const int p = m_pos + ahead;
    return p < m_src.size() ? m_src.at(p) : QChar();
}

void ScriptLexer::skipBlanksAndComments()
{
    for (;;) {
        const QChar c = peek();
        if (c.isNull())
            return;
        if (c == QLatin1Char('\n')) {
            ++m_pos;
            ++m_line;
            // Columns are counted from m_lineStart, so it has to move with every newline.
            m_lineStart = m_pos;
        } else if (c.isSpace()) {
            ++m_pos;
        } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
            while (!peek().isNull() && peek() != QLatin1Char('\n'))
                ++m_pos;
        } else if (c == QLatin1Char('{') || (c == QLatin1Char('(') && peek(1) == QLatin1Char('*'))) {
            const bool brace = c == QLatin1Char('{');
            // The opening position is kept so that an unterminated comment is reported where it
            // starts and not at the end of the text.
            const int line = m_line, column = m_pos - m_lineStart + 1;
            // Both characters of "(*" are skipped, so "(*)" does not close itself with its own
            // star. Comments do not nest: the first matching close ends them.
            m_pos += brace ? 1 : 2;
            for (;;) {
                const QChar d = peek();
                if (d.isNull())
                    throw LexError{QStringLiteral("Unterminated comment"), line, column};
                if (brace && d == QLatin1Char('}')) {
                    ++m_pos;
                    break;
                }
                if (!brace && d == QLatin1Char('*') && peek(1) == QLatin1Char(')')) {
                    m_pos += 2;
                    break;
                }
                if (d == QLatin1Char('\n')) {
                    ++m_line;
                    // m_pos still stands on the newline here, hence the plus one.
                    m_lineStart = m_pos + 1;
                }
                ++m_pos;
            }
        } else {
            return;
        }
    }
}

std::vector<Token> ScriptLexer::tokenize()
{
    std::vector<Token> out;
    for (;;) {
        skipBlanksAndComments();
        const int line = m_line, column = m_pos - m_lineStart + 1;
        const QChar c = peek();
        Token t;
        if (c.isNull()) {
            t.kind = TokenKind::End;
        } else if (c.isDigit() || c == QLatin1Char('$')) {
            t = readNumber();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            t = readString();
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            t = readIdentifier();
        } else {
            struct Punct {
                const char *text;
                TokenKind kind;
            };
            // The first match wins, so the two-character signs must stay ahead of the single ones.
            // With ":" in front, ":=" would come out as Colon and Equal.
            static const Punct puncts[] = {
                {":=", TokenKind::Assign},    {"<>", TokenKind::NotEqual},
                {"<=", TokenKind::LessEqual}, {">=", TokenKind::GreaterEqual},
                {"..", TokenKind::DotDot},    {"+", TokenKind::Plus},
                {"-", TokenKind::Minus},      {"*", TokenKind::Star},
                {"/", TokenKind::Slash},      {"=", TokenKind::Equal},
                {"<", TokenKind::Less},       {">", TokenKind::Greater},
                {":", TokenKind::Colon},      {";", TokenKind::Semicolon},
                {",", TokenKind::Comma},      {".", TokenKind::Dot},
                {"(", TokenKind::LParen},     {")", TokenKind::RParen},
                {"[", TokenKind::LBracket},   {"]", TokenKind::RBracket},
                {"^", TokenKind::Caret},      {"@", TokenKind::At},
            };
            bool found = false;
            for (const Punct &p : puncts) {
                const QLatin1String text(p.text);
                if (QStringView(m_src).mid(m_pos, text.size()) == text) {
                    t.kind = p.kind;
                    t.text = text;
                    m_pos += text.size();
                    found = true;
                    break;
                }
            }
            if (!found)
                throw LexError{QStringLiteral("Invalid character '%1'").arg(c), line, column};
        }
        // Set after reading, because the readers return a fresh token that would overwrite an
        // earlier position.
        t.line = line;
        t.column = column;
        out.push_back(std::move(t));
        if (out.back().kind == TokenKind::End)
            return out;
    }
}

Token ScriptLexer::readNumber()
{
    Token t;
    const int line = m_line, column = m_pos - m_lineStart + 1;
    if (peek() == QLatin1Char('$')) {
        ++m_pos;
        const int start = m_pos;
        while (peek().isDigit() ||
               (peek().toLower() >= QLatin1Char('a') && peek().toLower() <= QLatin1Char('f')))
            ++m_pos;
        bool ok = false;
        // A lone "$" has no digits, and a value above 7FFFFFFFFFFFFFFF does not fit a qint64; both
        // end in the error below.
        t.intValue = m_src.mid(start, m_pos - start).toLongLong(&ok, 16);
        if (!ok)
            throw LexError{QStringLiteral("Invalid number"), line, column};
        t.kind = TokenKind::Integer;
        return t;
    }
    const int start = m_pos;
    while (peek().isDigit())
        ++m_pos;
    bool isFloat = false;
    // "1..5" is a range, not the float "1." followed by ".5".
    if (peek() == QLatin1Char('.') && peek(1).isDigit()) {
        isFloat = true;
        ++m_pos;
        while (peek().isDigit())
            ++m_pos;
    }
    // The e belongs to the number only if a digit follows, directly or after a sign. "2e-3" is one
    // Float, while "2em" gives the Integer 2 and then the identifier em.
    if (peek().toLower() == QLatin1Char('e') &&
        (peek(1).isDigit() ||
         ((peek(1) == QLatin1Char('+') || peek(1) == QLatin1Char('-')) && peek(2).isDigit()))) {
        isFloat = true;
        m_pos += 2;
        while (peek().isDigit())
            ++m_pos;
    }
    const QString text = m_src.mid(start, m_pos - start);
    bool ok = false;
    if (isFloat) {
        t.kind = TokenKind::Float;
        t.floatValue = text.toDouble(&ok);
    } else {
        // A sign is a token of its own, so 9223372036854775808 is refused even with a minus in
        // front.
        t.kind = TokenKind::Integer;
        t.intValue = text.toLongLong(&ok);
    }
    if (!ok)
        throw LexError{QStringLiteral("Invalid number '%1'").arg(text), line, column};
    return t;
}

Token ScriptLexer::readString()
{
    Token t;
    t.kind = TokenKind::String;
    const int line = m_line, column = m_pos - m_lineStart + 1;
    // Quoted parts and character codes that touch are joined into one token: 'a'#13'b' gives three
    // characters. A blank between them ends the string.
    for (;;) {
        const QChar c = peek();
        if (c == QLatin1Char('\'')) {
            ++m_pos;
            for (;;) {
                const QChar d = peek();
                if (d.isNull() || d == QLatin1Char('\n') || d == QLatin1Char('\r'))
                    throw LexError{QStringLiteral("Unterminated string"), line, column};
                ++m_pos;
                if (d == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one quote inside the text: 'it''s' is read as
                    // it's.
                    if (peek() == QLatin1Char('\'')) {
                        t.text += QLatin1Char('\'');
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                t.text += d;
            }
        } else if (c == QLatin1Char('#')) {
            ++m_pos;
            int base = 10;
            if (peek() == QLatin1Char('$')) {
                base = 16;
                ++m_pos;
            }
            const int start = m_pos;
            while (peek().isDigit() || (base == 16 && peek().toLower() >= QLatin1Char('a') &&
                                        peek().toLower() <= QLatin1Char('f')))
                ++m_pos;
            bool ok = false;
            const uint code = m_src.mid(start, m_pos - start).toUInt(&ok, base);
            // The code has to fit a single UTF-16 unit, as it becomes one QChar.
            if (!ok || code > 0xFFFF)
                throw LexError{QStringLiteral("Invalid character code"), line, column};
            t.text += QChar(static_cast<char16_t>(code));
        } else {
            break;
        }
    }
    return t;
}

Token ScriptLexer::readIdentifier()
{
    Token t;
    t.kind = TokenKind::Identifier;
    const int start = m_pos;
    while (peek().isLetterOrNumber() || peek() == QLatin1Char('_'))
        ++m_pos;
    // The lower-case text serves comparisons and look-ups, the spelling serves messages.
    t.spelling = m_src.mid(start, m_pos - start);
    t.text = t.spelling.toLower();
    return t;
}

} // namespace zelmo::script
