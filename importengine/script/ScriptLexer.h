#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zelmo::script
{

enum class TokenKind {
    End,
    Identifier, // also every keyword; `text` is lower case
    Integer,
    Float,
    String,
    // punctuation
    Plus,
    Minus,
    Star,
    Slash,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Assign,
    Colon,
    Semicolon,
    Comma,
    Dot,
    DotDot,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Caret,
    At,
};

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;     // lower-cased identifier, or the decoded string literal
    QString spelling; // identifier as written
    qint64 intValue = 0;
    double floatValue = 0;
    int line = 1;
    int column = 1;
};

// A lexical error, with the place it was found.
struct LexError {
    QString message;
    int line;
    int column;
};

// Cuts a script into tokens: case-insensitive identifiers, decimal and $hex
// numbers, strings with '' and #nn / #$hh parts, and the three comment forms.
class ScriptLexer
{
public:
    explicit ScriptLexer(const QString &source);
    // All tokens up to and including End; throws LexError.
    std::vector<Token> tokenize();

private:
    QChar peek(int ahead = 0) const;
    void skipBlanksAndComments();
    Token readNumber();
    Token readString();
    Token readIdentifier();

    const QString &m_src;
    int m_pos = 0;
    int m_line = 1;
    int m_lineStart = 0;
};

} // namespace zelmo::script
