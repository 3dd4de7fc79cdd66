#pragma once

#include "importengine/script/ScriptAst.h"
#include "importengine/script/ScriptEnvironment.h"
#include "importengine/script/ScriptLexer.h"

#include <QHash>

#include <memory>
#include <vector>

namespace zelmo::script
{

// A compile error at a place of the script.
struct ParseError {
    QString message;
    int line;
    int column;
};

// What the parser makes of a script: its routines, its global variables
// (with their values at load) and the main block.
struct ScriptProgram {
    std::vector<std::unique_ptr<Routine>> routines;
    std::unique_ptr<Routine> main;
    std::vector<ScriptValue> globals;
};

// Parses a script and resolves every name as it goes (a name must be declared
// before it is used, as in Pascal): script variables become frame, names of
// the environment become direct references, and anything unknown or outside
// the supported language is a ParseError.
class ScriptParser
{
public:
    ScriptParser(const QString &source, const ScriptEnvironment &env);
    std::unique_ptr<ScriptProgram> parseProgram();

    // Reads a routine heading such as "function Eval(name:String):Integer;".
    static ScriptSignature parseHeading(const QString &declaration);

private:
    struct Symbol {
        enum class Kind { GlobalVar, LocalVar, RefParam, Constant, Routine };
        Kind kind;
        ScriptType type = ScriptType::Void;
        int slot = -1;
        ScriptValue value;
        Routine *routine = nullptr;
    };
    class DepthGuard;

    // tokens
    const Token &tok() const { return m_tokens[m_pos]; }
    const Token &peekTok(int ahead = 1) const;
    bool isWord(const char *word) const;
    bool acceptWord(const char *word);
    void expectWord(const char *word);
    bool accept(TokenKind k);
    void expect(TokenKind k, const char *what);
    QString expectIdentifier();
    [[noreturn]] void fail(const QString &message) const;
    [[noreturn]] void failAt(const QString &message, int line, int column) const;
    void rejectUnsupportedWord(int contexts) const;

    // declarations
    void parseConstSection();
    void parseVarSection(bool global);
    void parseRoutine();
    std::vector<ScriptParam> parseParams();
    ScriptType parseType();
    ScriptValue parseConstantValue(ScriptType *type);
    void declare(const Token &nameTok, Symbol symbol, bool global);

    // statements
    std::unique_ptr<BlockStmt> parseStatementList(const char *endWord);
    StmtPtr parseStatement();
    StmtPtr parseIdentifierStatement();
    StmtPtr parseIf();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseFor();
    StmtPtr parseCase();
    StmtPtr parseExit();
    ScriptValue parseCaseLabel(ScriptType selectorType);

    // expressions
    ExprPtr parseExpression();
    ExprPtr parseBinaryLevel(bool multiplicative);
    // Reads an additive or a multiplicative operator when one comes next.
    bool acceptOperator(bool multiplicative, Op *op);
    ExprPtr parseFactor();
    ExprPtr parseDesignator(bool forAssignment, bool *isResultTarget);
    ExprPtr parseCall(const Token &nameTok, const ScriptSignature &sig, const NativeRoutine *native,
                      const Routine *routine);
    ExprPtr makeBinary(Op op, ExprPtr l, ExprPtr r, int line, int column);
    ExprPtr makeUnary(Op op, ExprPtr operand, int line, int column);
    void checkAssignable(ScriptType target, const Expr &value) const;
    const Symbol *findSymbol(const QString &lowerName) const;

    QString m_source;
    const ScriptEnvironment &m_env;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_depth = 0;
    int m_loopDepth = 0;

    std::unique_ptr<ScriptProgram> m_program;
    QHash<QString, Symbol> m_globals;
    QHash<QString, Symbol> m_locals;
    Routine *m_routine = nullptr; // routine being parsed; null in the main block
};

} // namespace zelmo::script
