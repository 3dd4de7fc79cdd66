/*
 * Turns script text into a checked tree of statements and expressions by recursive descent. The
 * constructor cuts the whole text into tokens; parseProgram then reads declarations and the main
 * block, moving m_pos forward. Names are resolved, types checked and constant parts computed while
 * the tree is built, so a name must be declared before it is used. m_routine and m_locals are set
 * for the length of one routine, which lets the same methods serve global and local code. Errors
 * leave as ParseError with a position, or as std::invalid_argument from parseHeading.
 */
#include "importengine/script/ScriptParser.h"

#include "importengine/script/ScriptErrors.h"

#include <stdexcept>

namespace zelmo::script
{

namespace
{

// MaxNesting bounds the parser's own recursion, MaxTreeDepth the depth of the tree it builds. Both
// are needed: a + b + c and so on is read in a loop without nesting, yet each operator puts one
// more node on top of the tree.
constexpr int MaxNesting = 100;
constexpr int MaxTreeDepth = 200;

// Words of Object Pascal that this language leaves out, with what to say,
// and where they would start something (so that a field may still be named
// "type" or "label").
enum Context { InDeclarations = 1, InStatements = 2, InTypes = 4, InExpressions = 8, InOperators = 16 };
struct Unsupported {
    const char *word;
    const char *what;
    int contexts;
};
// The words are lower case to match Token::text. An entry can name several contexts, as they are
// separate bits.
const Unsupported unsupportedWords[] = {
    {"try", "'try' is not supported", InStatements | InDeclarations},
    {"except", "'except' is not supported", InStatements},
    {"finally", "'finally' is not supported", InStatements},
    {"raise", "'raise' is not supported", InStatements},
    {"with", "'with' is not supported", InStatements},
    {"goto", "'goto' is not supported", InStatements},
    {"asm", "'asm' is not supported", InStatements | InDeclarations},
    {"inherited", "'inherited' is not supported", InStatements | InExpressions},
    {"label", "Labels are not supported", InDeclarations},
    {"type", "Type declarations are not supported", InDeclarations},
    {"uses", "'uses' is not supported", InDeclarations},
    {"unit", "Units are not supported: a script needs a main block (begin ... end.)", InDeclarations},
    {"interface", "'interface' is not supported", InDeclarations},
    {"implementation", "'implementation' is not supported", InDeclarations},
    {"threadvar", "'threadvar' is not supported", InDeclarations},
    {"resourcestring", "'resourcestring' is not supported", InDeclarations},
    {"initialization", "'initialization' is not supported", InDeclarations},
    {"finalization", "'finalization' is not supported", InDeclarations},
    {"exports", "'exports' is not supported", InDeclarations},
    {"library", "Libraries are not supported", InDeclarations},
    {"constructor", "Classes are not supported", InDeclarations},
    {"destructor", "Classes are not supported", InDeclarations},
    {"property", "Properties are not supported", InDeclarations},
    {"class", "Classes are not supported", InDeclarations | InTypes},
    {"record", "Records are not supported", InTypes},
    {"array", "Arrays are not supported", InTypes},
    {"set", "Sets are not supported", InTypes},
    {"file", "Files are not supported", InTypes},
    {"object", "Objects are not supported", InTypes},
    {"packed", "'packed' is not supported", InTypes},
    {"nil", "'nil' is not supported", InExpressions},
    {"in", "'in' is not supported", InOperators},
    {"is", "'is' is not supported", InOperators},
    {"as", "'as' is not supported", InOperators},
};

// Words that cannot name anything.
const char *const reservedWords[] = {
    "and",    "begin",    "case",    "const", "div",  "do",    "downto", "else",      "end",
    "for",    "function", "if",      "mod",   "not",  "of",    "or",     "procedure", "program",
    "repeat", "shl",      "shr",     "then",  "to",   "until", "var",    "while",     "xor",
    "try",    "except",   "finally", "raise", "with", "goto",  "asm",    "inherited", "nil",
};

bool isReserved(const QString &w)
{
    for (const char *r : reservedWords) {
        if (w == QLatin1String(r))
            return true;
    }
    return false;
}

bool typeFromName(const QString &n, ScriptType *t)
{
    // Many names map to few types, so the size is lost: byte and int64 are both Integer, and char
    // is a String. An unknown name leaves *t as it was.
    static const QHash<QString, ScriptType> types = {
        {QStringLiteral("integer"), ScriptType::Integer},
        {QStringLiteral("int64"), ScriptType::Integer},
        {QStringLiteral("longint"), ScriptType::Integer},
        {QStringLiteral("cardinal"), ScriptType::Integer},
        {QStringLiteral("longword"), ScriptType::Integer},
        {QStringLiteral("word"), ScriptType::Integer},
        {QStringLiteral("byte"), ScriptType::Integer},
        {QStringLiteral("smallint"), ScriptType::Integer},
        {QStringLiteral("shortint"), ScriptType::Integer},
        {QStringLiteral("double"), ScriptType::Double},
        {QStringLiteral("extended"), ScriptType::Double},
        {QStringLiteral("single"), ScriptType::Double},
        {QStringLiteral("real"), ScriptType::Double},
        {QStringLiteral("currency"), ScriptType::Double},
        {QStringLiteral("string"), ScriptType::String},
        {QStringLiteral("ansistring"), ScriptType::String},
        {QStringLiteral("widestring"), ScriptType::String},
        {QStringLiteral("unicodestring"), ScriptType::String},
        {QStringLiteral("char"), ScriptType::String},
        {QStringLiteral("widechar"), ScriptType::String},
        {QStringLiteral("ansichar"), ScriptType::String},
        {QStringLiteral("boolean"), ScriptType::Boolean},
        {QStringLiteral("variant"), ScriptType::Variant},
        {QStringLiteral("tdatetime"), ScriptType::DateTime},
        {QStringLiteral("tdate"), ScriptType::DateTime},
        {QStringLiteral("ttime"), ScriptType::DateTime},
    };
    const auto it = types.constFind(n);
    if (it == types.constEnd())
        return false;
    *t = it.value();
    return true;
}

bool canAssign(ScriptType target, ScriptType source)
{
    // Variant goes both ways here, because its content is known only at run time. ArrayOfConst is
    // ruled out even against itself, so parseCall checks such arguments on its own.
    if (target == source || target == ScriptType::Variant || source == ScriptType::Variant)
        return target != ScriptType::ArrayOfConst && source != ScriptType::ArrayOfConst &&
               source != ScriptType::Void;
    // This works in one direction: an Integer goes into a Double variable, but a Double does not
    // go into an Integer one.
    if (target == ScriptType::Double || target == ScriptType::DateTime)
        return isNumericType(source);
    return false;
}

bool canPassByRef(ScriptType formal, ScriptType actual)
{
    // Stricter than canAssign, since the routine works on the caller's own variable: an Integer
    // may be passed by value where a Double is wanted, but not by reference.
    if (formal == actual || formal == ScriptType::Variant || actual == ScriptType::Variant)
        return true;
    const auto isReal = [](ScriptType t) { return t == ScriptType::Double || t == ScriptType::DateTime; };
    return isReal(formal) && isReal(actual);
}

ScriptType binaryType(Op op, ScriptType a, ScriptType b, bool *ok)
{
    *ok = true;
    // The static counterpart of applyBinary: the type given here must fit what that computes,
    // because makeBinary converts folded values to it. When *ok comes back false, the returned
    // type means nothing. A Variant operand leaves the check to run time.
    const bool variant = a == ScriptType::Variant || b == ScriptType::Variant;
    const bool num = isNumericType(a) && isNumericType(b);
    const bool ints = a == ScriptType::Integer && b == ScriptType::Integer;
    if (a == ScriptType::Void || b == ScriptType::Void || a == ScriptType::ArrayOfConst ||
        b == ScriptType::ArrayOfConst) {
        *ok = false;
        return ScriptType::Void;
    }
    switch (op) {
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
        *ok = variant || num || a == b;
        return ScriptType::Boolean;
    default:
        break;
    }
    if (variant)
        return ScriptType::Variant;
    switch (op) {
    case Op::Add:
        if (a == ScriptType::String && b == ScriptType::String)
            return ScriptType::String;
        // A text plus something else is accepted only if the numeric rule below allows it.
        [[fallthrough]];
    case Op::Sub:
    case Op::Mul:
        *ok = num;
        if (ints)
            return ScriptType::Integer;
        // One date and one other number make a date, two dates make a Double, in step with
        // arithmetic.
        if (op == Op::Add && ((a == ScriptType::DateTime) != (b == ScriptType::DateTime)))
            return ScriptType::DateTime;
        if (op == Op::Sub && a == ScriptType::DateTime && b != ScriptType::DateTime)
            return ScriptType::DateTime;
        return ScriptType::Double;
    case Op::Div:
        *ok = num;
        return ScriptType::Double;
    case Op::IntDiv:
    case Op::Mod:
    case Op::Shl:
    case Op::Shr:
        *ok = ints;
        return ScriptType::Integer;
    case Op::And:
    case Op::Or:
    case Op::Xor:
        // Two Booleans are combined as truth values, two Integers bit by bit. A mix is refused
        // here, though applyBinary takes it when the operands come from Variants.
        if (a == ScriptType::Boolean && b == ScriptType::Boolean)
            return ScriptType::Boolean;
        *ok = ints;
        return ScriptType::Integer;
    default:
        *ok = false;
        return ScriptType::Void;
    }
}

const ScriptEnvironment &emptyEnvironment()
{
    // Static, so that the reference handed out stays good after the call.
    static const ScriptEnvironment env;
    return env;
}

} // namespace

// Counts one level of recursion for as long as it lives. As a local object it gives the level back
// on every return and when an exception passes through. parseStatement, parseExpression and
// parseFactor share the count, so one pair of parentheses costs two levels.
class ScriptParser::DepthGuard
{
public:
    explicit DepthGuard(ScriptParser &p) : m_p(p)
    {
        if (++m_p.m_depth > MaxNesting)
            m_p.fail(QStringLiteral("Nesting too deep"));
    }
    ~DepthGuard() { --m_p.m_depth; }

private:
    ScriptParser &m_p;
};

ScriptParser::ScriptParser(const QString &source, const ScriptEnvironment &env) : m_source(source), m_env(env)
{
    try {
        // All tokens are made before any parsing, so a bad character at the end of the script is
        // reported ahead of a grammar error at its start. The list is not changed afterwards,
        // which lets other methods keep references and pointers to tokens while m_pos moves on.
        m_tokens = ScriptLexer(m_source).tokenize();
    } catch (const LexError &e) {
        throw ParseError{e.message, e.line, e.column};
    }
}

// ---- tokens ---------------------------------------------------------------

const Token &ScriptParser::peekTok(int ahead) const
{
    // The last token is End, so looking past the end keeps giving End instead of reading outside
    // the list.
    const size_t p = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
    return m_tokens[p];
}

bool ScriptParser::isWord(const char *word) const
{
    // The kind is tested too, because the string literal 'begin' has the same text as the keyword.
    return tok().kind == TokenKind::Identifier && tok().text == QLatin1String(word);
}

bool ScriptParser::acceptWord(const char *word)
{
    if (!isWord(word))
        return false;
    ++m_pos;
    return true;
}

void ScriptParser::expectWord(const char *word)
{
    if (!acceptWord(word))
        fail(QStringLiteral("'%1' expected").arg(QString::fromLatin1(word).toUpper()));
}

bool ScriptParser::accept(TokenKind k)
{
    if (tok().kind != k)
        return false;
    ++m_pos;
    return true;
}

void ScriptParser::expect(TokenKind k, const char *what)
{
    if (!accept(k))
        fail(QStringLiteral("'%1' expected").arg(QLatin1String(what)));
}

QString ScriptParser::expectIdentifier()
{
    if (tok().kind != TokenKind::Identifier || isReserved(tok().text))
        fail(QStringLiteral("Identifier expected"));
    // Gives the lower-case name used for look-ups. Callers that also need the spelling or the
    // position take the token first, as this moves past it.
    return m_tokens[m_pos++].text;
}

void ScriptParser::fail(const QString &message) const
{
    failAt(message, tok().line, tok().column);
}

void ScriptParser::failAt(const QString &message, int line, int column) const
{
    throw ParseError{message, line, column};
}

void ScriptParser::rejectUnsupportedWord(int contexts) const
{
    if (tok().kind != TokenKind::Identifier)
        return;
    // Called ahead of the general checks, so that the user reads what is unsupported and not
    // merely that something else was expected. It returns quietly when nothing fits.
    for (const Unsupported &u : unsupportedWords) {
        if ((u.contexts & contexts) && tok().text == QLatin1String(u.word))
            fail(QString::fromLatin1(u.what));
    }
}

// ---- declarations ---------------------------------------------------------

std::unique_ptr<ScriptProgram> ScriptParser::parseProgram()
{
    m_program = std::make_unique<ScriptProgram>();
    if (acceptWord("program")) {
        expectIdentifier();
        expect(TokenKind::Semicolon, ";");
    }
    // Sections may come in any order and repeat. Each is read completely before the next, so a
    // routine can call itself and earlier routines, but not later ones.
    for (;;) {
        rejectUnsupportedWord(InDeclarations);
        if (acceptWord("const"))
            parseConstSection();
        else if (acceptWord("var"))
            parseVarSection(true);
        else if (isWord("procedure") || isWord("function"))
            parseRoutine();
        else
            break;
    }
    if (!isWord("begin"))
        fail(QStringLiteral("'BEGIN' expected"));
    auto main = std::make_unique<Routine>();
    main->signature.name = QStringLiteral("Main");
    ++m_pos;
    // m_routine is null here, so names resolve to globals and an exit with a value is refused.
    main->body = parseStatementList("end");
    // What follows the final point is not parsed, although it had to pass the lexer.
    expect(TokenKind::Dot, ".");
    m_program->main = std::move(main);
    return std::move(m_program);
}

void ScriptParser::declare(const Token &nameTok, Symbol symbol, bool global)
{
    QHash<QString, Symbol> &scope = global ? m_globals : m_locals;
    // Only the scope being filled is searched, so a local may hide a global, and either may hide a
    // host name, but two declarations in one scope collide. The position reported is that of the
    // second.
    if (scope.contains(nameTok.text))
        failAt(QStringLiteral("Duplicate identifier '%1'").arg(nameTok.spelling), nameTok.line,
               nameTok.column);
    scope.insert(nameTok.text, std::move(symbol));
}

void ScriptParser::parseConstSection()
{
    const bool global = m_routine == nullptr;
    do {
        const Token &nameTok = tok();
        expectIdentifier();
        // Void stands for "no type given" and asks parseConstantValue to fill in the type of the
        // expression.
        ScriptType type = ScriptType::Void;
        if (accept(TokenKind::Colon))
            type = parseType();
        expect(TokenKind::Equal, "=");
        Symbol s;
        s.kind = Symbol::Kind::Constant;
        s.type = type;
        s.value = parseConstantValue(&s.type);
        expect(TokenKind::Semicolon, ";");
        // Declared once the value is known, so a constant can use earlier ones: with A = 2, the
        // line B = A * 3 stores 6 for B.
        declare(nameTok, std::move(s), global);
    } while (tok().kind == TokenKind::Identifier && !isReserved(tok().text));
}

void ScriptParser::parseVarSection(bool global)
{
    do {
        // The type comes after the names, so their tokens are collected first. They are needed
        // later for the spelling and position in a duplicate error.
        std::vector<const Token *> names{&tok()};
        expectIdentifier();
        while (accept(TokenKind::Comma)) {
            names.push_back(&tok());
            expectIdentifier();
        }
        expect(TokenKind::Colon, ":");
        const ScriptType type = parseType();
        ScriptValue init = ScriptValue::defaultOf(type);
        if (tok().kind == TokenKind::Equal) {
            // One value for several names is refused, and so is a value for a local, for which the
            // routine records a type and no value.
            if (!global || names.size() != 1)
                fail(QStringLiteral(
                    "Initialised variables are only supported one at a time, outside routines"));
            ++m_pos;
            ScriptType t = type;
            init = parseConstantValue(&t);
        }
        expect(TokenKind::Semicolon, ";");
        for (const Token *n : names) {
            Symbol s;
            s.type = type;
            if (global) {
                s.kind = Symbol::Kind::GlobalVar;
                // The slot is the index the variable is about to take, so the size must be read
                // before push_back.
                s.slot = int(m_program->globals.size());
                m_program->globals.push_back(init);
            } else {
                s.kind = Symbol::Kind::LocalVar;
                // Locals go on after the parameters in the same list: with two parameters, the
                // first local gets slot 2.
                s.slot = int(m_routine->slotTypes.size());
                m_routine->slotTypes.push_back(type);
            }
            declare(*n, std::move(s), global);
        }
    } while (tok().kind == TokenKind::Identifier && !isReserved(tok().text));
}

ScriptType ScriptParser::parseType()
{
    // Checked first, so that array or record get their own message and not "Unknown type".
    rejectUnsupportedWord(InTypes);
    if (tok().kind != TokenKind::Identifier)
        fail(QStringLiteral("Type expected"));
    ScriptType t;
    if (!typeFromName(tok().text, &t))
        fail(QStringLiteral("Unknown type '%1'").arg(tok().spelling));
    ++m_pos;
    return t;
}

ScriptValue ScriptParser::parseConstantValue(ScriptType *type)
{
    const int line = tok().line, column = tok().column;
    ExprPtr e = parseExpression();
    // makeBinary and makeUnary fold constant operands, so 2 * 3 + 1 arrives as the single literal
    // 7 and nothing has to be evaluated here. A call or a variable does not fold and is refused.
    if (!e->isLiteral())
        failAt(QStringLiteral("Constant expression expected"), line, column);
    ScriptValue v = static_cast<LiteralExpr *>(e.get())->value;
    if (*type == ScriptType::Void) {
        *type = e->type;
        return v;
    }
    checkAssignable(*type, *e);
    // The value is stored in the declared type, so const X: Double = 1 is converted from Integer
    // to Double here. A Variant keeps the kind it was written with.
    return *type == ScriptType::Variant ? v : v.convertedTo(*type);
}

std::vector<ScriptParam> ScriptParser::parseParams()
{
    std::vector<ScriptParam> params;
    if (!accept(TokenKind::LParen))
        return params;
    if (accept(TokenKind::RParen))
        return params;
    do {
        // The word const is accepted and leaves byRef false, so such a parameter is treated like a
        // plain one. The word out counts as a modifier only when a name follows, so a parameter
        // may itself be called out.
        bool byRef = false;
        if (acceptWord("var"))
            byRef = true;
        else if (isWord("out") && peekTok().kind == TokenKind::Identifier)
            fail(QStringLiteral("'out' is not supported"));
        else
            acceptWord("const");
        std::vector<QString> names{expectIdentifier()};
        while (accept(TokenKind::Comma))
            names.push_back(expectIdentifier());
        expect(TokenKind::Colon, ":");
        ScriptType type;
        // This form is for the headings of host routines; parseRoutine refuses it for routines
        // written in a script.
        if (acceptWord("array")) {
            expectWord("of");
            expectWord("const");
            type = ScriptType::ArrayOfConst;
        } else {
            type = parseType();
        }
        bool hasDefault = false;
        ScriptValue def;
        if (accept(TokenKind::Equal)) {
            if (byRef || names.size() != 1)
                fail(QStringLiteral("Default value not allowed here"));
            ScriptType t = type;
            def = parseConstantValue(&t);
            hasDefault = true;
        } else if (!params.empty() && params.back().hasDefault) {
            // parseCall fills in missing arguments at the end of the list, so once a parameter has
            // a default, the later ones need one too.
            fail(QStringLiteral("Default value required for '%1'").arg(names.front()));
        }
        for (const QString &n : names) {
            // Parameters are added one by one, so this finds repeats within a group, as in (a, a:
            // Integer), as well as across groups.
            for (const ScriptParam &p : params) {
                if (p.name == n)
                    fail(QStringLiteral("Duplicate identifier '%1'").arg(n));
            }
            params.push_back(ScriptParam{n, type, byRef, hasDefault, def});
        }
    } while (accept(TokenKind::Semicolon));
    expect(TokenKind::RParen, ")");
    return params;
}

void ScriptParser::parseRoutine()
{
    const bool isFunction = isWord("function");
    ++m_pos;
    const Token &nameTok = tok();
    const QString name = expectIdentifier();
    auto routine = std::make_unique<Routine>();
    routine->signature.name = nameTok.spelling;
    routine->signature.params = parseParams();
    for (const ScriptParam &p : routine->signature.params) {
        if (p.type == ScriptType::ArrayOfConst)
            fail(QStringLiteral("Open array parameters are not supported"));
    }
    if (isFunction) {
        expect(TokenKind::Colon, ":");
        routine->signature.result = parseType();
    }
    expect(TokenKind::Semicolon, ";");
    // These directives stand where the loop below looks for a declaration or begin; testing for
    // them here lets the message name the word.
    if (isWord("forward") || isWord("external") || isWord("inline") || isWord("overload"))
        fail(QStringLiteral("'%1' is not supported").arg(tok().text));

    // Declared before the body is read, so that the routine can call itself. The symbol keeps a
    // plain pointer, which stays good when the unique_ptr is moved into m_program at the end.
    Symbol rs;
    rs.kind = Symbol::Kind::Routine;
    rs.routine = routine.get();
    declare(nameTok, rs, true);

    m_routine = routine.get();
    m_locals.clear();
    // Parameters take the first slots in their order, so slot and parameter index are equal. They
    // go straight into m_locals, since parseParams has already refused repeated names; a local of
    // the same name then collides in declare.
    for (size_t i = 0; i < routine->signature.params.size(); ++i) {
        const ScriptParam &p = routine->signature.params[i];
        Symbol s;
        s.kind = p.byRef ? Symbol::Kind::RefParam : Symbol::Kind::LocalVar;
        s.type = p.type;
        s.slot = int(i);
        routine->slotTypes.push_back(p.type);
        m_locals.insert(p.name, s);
    }
    for (;;) {
        rejectUnsupportedWord(InDeclarations);
        if (acceptWord("const"))
            parseConstSection();
        else if (acceptWord("var"))
            parseVarSection(false);
        else if (isWord("procedure") || isWord("function"))
            fail(QStringLiteral("Nested routines are not supported"));
        else
            break;
    }
    if (isFunction) {
        // The result gets a slot behind parameters and locals: with two parameters and one local
        // it is slot 3.
        routine->resultSlot = int(routine->slotTypes.size());
        routine->slotTypes.push_back(routine->signature.result);
        // A parameter or local named result keeps its own meaning. The slot can still be set
        // through the function's name or by exit with a value.
        if (!m_locals.contains(QStringLiteral("result"))) {
            Symbol s;
            s.kind = Symbol::Kind::LocalVar;
            s.type = routine->signature.result;
            s.slot = routine->resultSlot;
            m_locals.insert(QStringLiteral("result"), s);
        }
    }
    expectWord("begin");
    routine->body = parseStatementList("end");
    expect(TokenKind::Semicolon, ";");
    // Back to global scope: with m_routine null, findSymbol stops looking at locals, and a
    // constant section that follows declares globals.
    m_routine = nullptr;
    m_locals.clear();
    m_program->routines.push_back(std::move(routine));
}

// ---- statements -----------------------------------------------------------

std::unique_ptr<BlockStmt> ScriptParser::parseStatementList(const char *endWord)
{
    // The caller has consumed the opening word; the closing one is consumed here. It is "end" for
    // blocks and "until" for repeat loops.
    auto block = std::make_unique<BlockStmt>(tok().line, tok().column);
    for (;;) {
        if (isWord(endWord))
            break;
        StmtPtr s = parseStatement();
        // An empty statement, as in ";;", comes back null and is dropped.
        if (s)
            block->body.push_back(std::move(s));
        // The semicolon separates statements, so the last one may do without it.
        if (isWord(endWord))
            break;
        if (!accept(TokenKind::Semicolon)) {
            if (tok().kind == TokenKind::End)
                fail(QStringLiteral("'%1' expected").arg(QString::fromLatin1(endWord).toUpper()));
            fail(QStringLiteral("';' expected"));
        }
    }
    ++m_pos;
    return block;
}

StmtPtr ScriptParser::parseStatement()
{
    DepthGuard guard(*this);
    rejectUnsupportedWord(InStatements);
    const int line = tok().line, column = tok().column;
    // An empty statement gives null and consumes nothing. Callers have to cope with that: parseIf
    // stores the null, while loops and case branches put an empty block in its place.
    if (tok().kind == TokenKind::Semicolon || isWord("end") || isWord("until") || isWord("else"))
        return nullptr;
    if (tok().kind != TokenKind::Identifier)
        fail(QStringLiteral("Statement expected"));
    if (acceptWord("begin")) {
        std::unique_ptr<BlockStmt> b = parseStatementList("end");
        // The list took its position from the token after begin, so it is set back to begin
        // itself.
        b->line = line;
        b->column = column;
        return b;
    }
    if (isWord("if"))
        return parseIf();
    if (isWord("while"))
        return parseWhile();
    if (isWord("repeat"))
        return parseRepeat();
    if (isWord("for"))
        return parseFor();
    if (isWord("case"))
        return parseCase();
    if (isWord("exit"))
        return parseExit();
    if (isWord("break") || isWord("continue")) {
        const bool isBreak = isWord("break");
        // m_loopDepth counts the loops around the current statement. Routines cannot be declared
        // inside a loop, so their bodies start outside any.
        if (m_loopDepth == 0)
            fail(QStringLiteral("'%1' outside a loop").arg(isBreak ? "BREAK" : "CONTINUE"));
        ++m_pos;
        return std::make_unique<FlowStmt>(isBreak ? Flow::Break : Flow::Continue, line, column);
    }
    if (isReserved(tok().text))
        fail(QStringLiteral("Statement expected"));
    return parseIdentifierStatement();
}

StmtPtr ScriptParser::parseIdentifierStatement()
{
    const int line = tok().line, column = tok().column;
    bool resultTarget = false;
    // Whether this is an assignment or a call shows only after the name, so the designator is read
    // first and judged afterwards.
    ExprPtr d = parseDesignator(true, &resultTarget);
    if (accept(TokenKind::Assign)) {
        auto *lv = dynamic_cast<LValueExpr *>(d.get());
        if (!lv)
            failAt(QStringLiteral("Left side cannot be assigned to"), line, column);
        ExprPtr value = parseExpression();
        checkAssignable(lv->type, *value);
        // Ownership passes from d to a unique_ptr<LValueExpr> on the same object. This waits until
        // the value has been parsed and checked, so that d still frees the node if either of those
        // throws.
        d.release();
        return std::make_unique<AssignStmt>(std::unique_ptr<LValueExpr>(lv), std::move(value), line, column);
    }
    // A bare variable or value is no statement, so without := what was read must be a call.
    if (!dynamic_cast<NativeCallExpr *>(d.get()) && !dynamic_cast<UserCallExpr *>(d.get()))
        fail(QStringLiteral("':=' expected"));
    return std::make_unique<CallStmt>(std::move(d), line, column);
}

StmtPtr ScriptParser::parseIf()
{
    auto s = std::make_unique<IfStmt>(tok().line, tok().column);
    ++m_pos;
    s->cond = parseExpression();
    // A Variant passes because its value is known only at run time; an Integer condition is
    // refused. The loops apply the same rule.
    if (s->cond->type != ScriptType::Boolean && s->cond->type != ScriptType::Variant)
        failAt(QStringLiteral("Type mismatch"), s->cond->line, s->cond->column);
    expectWord("then");
    s->thenPart = parseStatement();
    // An else belongs to the nearest if: in "if a then if b then x else y" the inner
    // parseStatement has already taken it for b.
    if (acceptWord("else"))
        s->elsePart = parseStatement();
    return s;
}

StmtPtr ScriptParser::parseWhile()
{
    auto s = std::make_unique<WhileStmt>(tok().line, tok().column);
    ++m_pos;
    s->cond = parseExpression();
    if (s->cond->type != ScriptType::Boolean && s->cond->type != ScriptType::Variant)
        failAt(QStringLiteral("Type mismatch"), s->cond->line, s->cond->column);
    expectWord("do");
    ++m_loopDepth;
    s->body = parseStatement();
    --m_loopDepth;
    // Unlike the parts of an if, a loop body is not left null: "while c do ;" gets an empty block.
    if (!s->body)
        s->body = std::make_unique<BlockStmt>(s->line, s->column);
    return s;
}

StmtPtr ScriptParser::parseRepeat()
{
    auto s = std::make_unique<RepeatStmt>(tok().line, tok().column);
    ++m_pos;
    ++m_loopDepth;
    // The list runs up to until, so several statements need no begin and end around them.
    s->body = parseStatementList("until");
    --m_loopDepth;
    s->cond = parseExpression();
    if (s->cond->type != ScriptType::Boolean && s->cond->type != ScriptType::Variant)
        failAt(QStringLiteral("Type mismatch"), s->cond->line, s->cond->column);
    return s;
}

StmtPtr ScriptParser::parseFor()
{
    auto s = std::make_unique<ForStmt>(tok().line, tok().column);
    ++m_pos;
    const int line = tok().line, column = tok().column;
    bool resultTarget = false;
    ExprPtr v = parseDesignator(true, &resultTarget);
    auto *lv = dynamic_cast<LValueExpr *>(v.get());
    // A character of a text is an LValueExpr too, but it cannot serve as a loop counter.
    if (!lv || dynamic_cast<StringIndexExpr *>(lv))
        failAt(QStringLiteral("Variable expected"), line, column);
    if (lv->type != ScriptType::Integer)
        failAt(QStringLiteral("Loop variable must be an Integer"), line, column);
    // v gives up the node and s->var takes it in the very next step, with nothing between them
    // that could throw and lose it.
    v.release();
    s->var.reset(lv);
    expect(TokenKind::Assign, ":=");
    s->from = parseExpression();
    if (acceptWord("downto"))
        s->down = true;
    else
        expectWord("to");
    s->to = parseExpression();
    // Double bounds are refused here, while Variant ones are left to run time.
    for (const ExprPtr *e : {&s->from, &s->to}) {
        if ((*e)->type != ScriptType::Integer && (*e)->type != ScriptType::Variant)
            failAt(QStringLiteral("Type mismatch"), (*e)->line, (*e)->column);
    }
    expectWord("do");
    ++m_loopDepth;
    s->body = parseStatement();
    --m_loopDepth;
    if (!s->body)
        s->body = std::make_unique<BlockStmt>(s->line, s->column);
    return s;
}

ScriptValue ScriptParser::parseCaseLabel(ScriptType selectorType)
{
    ScriptType t = ScriptType::Void;
    const int line = tok().line, column = tok().column;
    // A label is any constant expression, so -1 or the name of a constant will do. Void lets it
    // keep its own type.
    ScriptValue v = parseConstantValue(&t);
    bool ok = false;
    // Borrows the rule for "=" to see whether label and selector can be compared; the returned
    // type is not needed. Double labels are refused even then, and a Boolean label needs a Boolean
    // selector, not just a Variant.
    binaryType(Op::Eq, selectorType, t, &ok);
    if (!ok || t == ScriptType::Double || (t == ScriptType::Boolean && selectorType != t))
        failAt(QStringLiteral("Type mismatch"), line, column);
    return v;
}

StmtPtr ScriptParser::parseCase()
{
    auto s = std::make_unique<CaseStmt>(tok().line, tok().column);
    ++m_pos;
    s->selector = parseExpression();
    const ScriptType st = s->selector->type;
    if (st != ScriptType::Integer && st != ScriptType::String && st != ScriptType::Boolean &&
        st != ScriptType::Variant)
        failAt(QStringLiteral("Ordinal or String expression expected"), s->selector->line,
               s->selector->column);
    expectWord("of");
    while (!isWord("end") && !isWord("else") && !isWord("otherwise")) {
        CaseStmt::Branch branch;
        do {
            CaseStmt::Range r;
            r.low = parseCaseLabel(st);
            // A single label leaves high as it was. "1..5" arrives here as three tokens, because
            // the lexer does not take "1." for the start of a float.
            if (accept(TokenKind::DotDot))
                r.high = parseCaseLabel(st);
            branch.labels.push_back(std::move(r));
        } while (accept(TokenKind::Comma));
        expect(TokenKind::Colon, ":");
        branch.body = parseStatement();
        if (!branch.body)
            branch.body = std::make_unique<BlockStmt>(tok().line, tok().column);
        s->branches.push_back(std::move(branch));
        // Without a semicolon this was the last branch, and else, otherwise or end must follow.
        if (!accept(TokenKind::Semicolon))
            break;
    }
    if (acceptWord("else") || acceptWord("otherwise")) {
        // The list consumes the closing end itself, so the expectWord further down serves a case
        // without an else part.
        std::unique_ptr<BlockStmt> e = parseStatementList("end");
        s->elsePart = std::move(e);
        return s;
    }
    expectWord("end");
    return s;
}

StmtPtr ScriptParser::parseExit()
{
    const int line = tok().line, column = tok().column;
    ++m_pos;
    auto exitStmt = std::make_unique<FlowStmt>(Flow::Exit, line, column);
    if (!accept(TokenKind::LParen))
        return exitStmt;
    // parseRoutine sets resultSlot for functions before it reads the body, so the slot tells here
    // whether there is a result to write to.
    if (!m_routine || m_routine->resultSlot < 0)
        failAt(QStringLiteral("Exit with a value is only allowed in a function"), line, column);
    ExprPtr value = parseExpression();
    expect(TokenKind::RParen, ")");
    checkAssignable(m_routine->signature.result, *value);
    // exit(5) becomes a block of two statements: the result slot is set to 5, then a plain exit
    // follows. Using the slot directly keeps this working where a local named result hides the
    // real one.
    auto block = std::make_unique<BlockStmt>(line, column);
    block->body.push_back(std::make_unique<AssignStmt>(
        std::make_unique<LocalVarExpr>(m_routine->resultSlot, m_routine->signature.result, line, column),
        std::move(value), line, column));
    block->body.push_back(std::move(exitStmt));
    return block;
}

// ---- expressions ----------------------------------------------------------

void ScriptParser::checkAssignable(ScriptType target, const Expr &value) const
{
    // Tested first, so that a procedure used as a value gets this message and not a type mismatch.
    if (value.type == ScriptType::Void)
        failAt(QStringLiteral("Expression has no value"), value.line, value.column);
    if (!canAssign(target, value.type))
        failAt(QStringLiteral("Type mismatch"), value.line, value.column);
}

ExprPtr ScriptParser::makeBinary(Op op, ExprPtr l, ExprPtr r, int line, int column)
{
    bool ok = false;
    const ScriptType t = binaryType(op, l->type, r->type, &ok);
    if (!ok)
        failAt(QStringLiteral("Type mismatch"), line, column);
    // Worked out now, because the operands are moved into the new node further down.
    const int depth = 1 + std::max(l->treeDepth, r->treeDepth);
    if (depth > MaxTreeDepth)
        failAt(QStringLiteral("Expression too complex"), line, column);
    // With two literals the operator is run at once. A ScriptError from it becomes a ParseError at
    // the operator, so 1 div 0 is refused before the script runs, even in a branch that would not
    // be reached. The result replaces both operands and adds no depth.
    if (l->isLiteral() && r->isLiteral()) {
        try {
            ScriptValue v = applyBinary(op, static_cast<LiteralExpr *>(l.get())->value,
                                        static_cast<LiteralExpr *>(r.get())->value);
            // Keeps the kind of the value in step with the static type of the node. A Variant may
            // hold any kind and stays as it is.
            if (t != ScriptType::Variant)
                v = v.convertedTo(t);
            return std::make_unique<LiteralExpr>(std::move(v), t, line, column);
        } catch (const ScriptError &e) {
            failAt(e.message(), line, column);
        }
    }
    ExprPtr e;
    // "and" and "or" on truth values or Variants get a node type of their own. For two Integers
    // they work bit by bit and go into BinaryExpr, together with xor.
    const bool logical = (op == Op::And || op == Op::Or) && t != ScriptType::Integer;
    if (logical)
        e = std::make_unique<LogicalExpr>(op, std::move(l), std::move(r), t, line, column);
    else
        e = std::make_unique<BinaryExpr>(op, std::move(l), std::move(r), t, line, column);
    e->treeDepth = depth;
    return e;
}

ExprPtr ScriptParser::makeUnary(Op op, ExprPtr operand, int line, int column)
{
    const ScriptType t = operand->type;
    // The result has the type of the operand. A minus before a String is refused here, although
    // applyUnary can negate a text that arrives in a Variant.
    const bool ok = op == Op::Not
                        ? (t == ScriptType::Boolean || t == ScriptType::Integer || t == ScriptType::Variant)
                        : (isNumericType(t) || t == ScriptType::Variant);
    if (!ok)
        failAt(QStringLiteral("Type mismatch"), line, column);
    if (operand->treeDepth + 1 > MaxTreeDepth)
        failAt(QStringLiteral("Expression too complex"), line, column);
    // This makes -5 a literal, though the lexer yields no negative numbers, so it can stand as a
    // constant, a default value or a case label.
    if (operand->isLiteral()) {
        try {
            return std::make_unique<LiteralExpr>(
                applyUnary(op, static_cast<LiteralExpr *>(operand.get())->value), t, line, column);
        } catch (const ScriptError &e) {
            failAt(e.message(), line, column);
        }
    }
    // Read before operand is moved away in the next statement.
    const int depth = operand->treeDepth + 1;
    auto e = std::make_unique<UnaryExpr>(op, std::move(operand), t, line, column);
    e->treeDepth = depth;
    return e;
}

ExprPtr ScriptParser::parseExpression()
{
    DepthGuard guard(*this);
    // Comparisons bind weakest, as usual in Pascal: "a < 1 and b < 2" is read as (a < (1 and b)) <
    // 2, so joined comparisons need parentheses.
    ExprPtr left = parseBinaryLevel(false);
    for (;;) {
        const int line = tok().line, column = tok().column;
        Op op;
        switch (tok().kind) {
        case TokenKind::Equal:
            op = Op::Eq;
            break;
        case TokenKind::NotEqual:
            op = Op::Ne;
            break;
        case TokenKind::Less:
            op = Op::Lt;
            break;
        case TokenKind::LessEqual:
            op = Op::Le;
            break;
        case TokenKind::Greater:
            op = Op::Gt;
            break;
        case TokenKind::GreaterEqual:
            op = Op::Ge;
            break;
        default:
            // Without a comparison sign the expression ends and the token is left to the caller,
            // unless it is one of in, is and as.
            rejectUnsupportedWord(InOperators);
            return left;
        }
        ++m_pos;
        left = makeBinary(op, std::move(left), parseBinaryLevel(false), line, column);
    }
}

bool ScriptParser::acceptOperator(bool multiplicative, Op *op)
{
    struct Entry {
        TokenKind kind;
        const char *word;
        Op op;
        bool multiplicative;
    };
    static const Entry table[] = {
        {TokenKind::Plus, nullptr, Op::Add, false},       {TokenKind::Minus, nullptr, Op::Sub, false},
        {TokenKind::Identifier, "or", Op::Or, false},     {TokenKind::Identifier, "xor", Op::Xor, false},
        {TokenKind::Star, nullptr, Op::Mul, true},        {TokenKind::Slash, nullptr, Op::Div, true},
        {TokenKind::Identifier, "div", Op::IntDiv, true}, {TokenKind::Identifier, "mod", Op::Mod, true},
        {TokenKind::Identifier, "and", Op::And, true},    {TokenKind::Identifier, "shl", Op::Shl, true},
        {TokenKind::Identifier, "shr", Op::Shr, true},
    };
    // Word operators are Identifier tokens like any name, so the kind alone is not enough and the
    // word is compared too. When nothing fits, neither *op nor the position changes.
    for (const Entry &e : table) {
        if (e.multiplicative == multiplicative && tok().kind == e.kind && (!e.word || isWord(e.word))) {
            *op = e.op;
            ++m_pos;
            return true;
        }
    }
    return false;
}

// The additive level (operands: terms) or the multiplicative one (operands:
// factors); both bind left to right.
ExprPtr ScriptParser::parseBinaryLevel(bool multiplicative)
{
    // An additive operand is a whole multiplicative level, which makes * bind tighter than +. For
    // 2 + 3 * 4 - 1 the left side is 2, then 14, as 3 * 4 was read as one operand, then 13.
    auto operand = [&] { return multiplicative ? parseFactor() : parseBinaryLevel(true); };
    ExprPtr left = operand();
    for (;;) {
        const int line = tok().line, column = tok().column;
        Op op;
        if (!acceptOperator(multiplicative, &op))
            return left;
        left = makeBinary(op, std::move(left), operand(), line, column);
    }
}

ExprPtr ScriptParser::parseFactor()
{
    DepthGuard guard(*this);
    const Token &t = tok();
    const int line = t.line, column = t.column;
    switch (t.kind) {
    case TokenKind::Integer:
        ++m_pos;
        return std::make_unique<LiteralExpr>(ScriptValue::fromInt(t.intValue), ScriptType::Integer, line,
                                             column);
    case TokenKind::Float:
        ++m_pos;
        return std::make_unique<LiteralExpr>(ScriptValue::fromDouble(t.floatValue), ScriptType::Double, line,
                                             column);
    case TokenKind::String:
        ++m_pos;
        return std::make_unique<LiteralExpr>(ScriptValue::fromString(t.text), ScriptType::String, line,
                                             column);
    // The inner node is returned as it is, so (x) still counts as a variable when passed to a var
    // parameter.
    case TokenKind::LParen: {
        ++m_pos;
        ExprPtr e = parseExpression();
        expect(TokenKind::RParen, ")");
        return e;
    }
    case TokenKind::Minus:
        ++m_pos;
        // The sign takes just the next factor, so -2 * 3 is (-2) * 3. A long row of signs recurses
        // and is stopped by the guard above.
        return makeUnary(Op::Neg, parseFactor(), line, column);
    case TokenKind::Plus: {
        ++m_pos;
        ExprPtr e = parseFactor();
        // A plus leaves no node behind; only the type of its operand is checked.
        if (!isNumericType(e->type) && e->type != ScriptType::Variant)
            failAt(QStringLiteral("Type mismatch"), line, column);
        return e;
    }
    case TokenKind::LBracket: {
        ++m_pos;
        std::vector<ExprPtr> items;
        // The list may be empty but cannot hold another list. parseCall accepts it for an
        // ArrayOfConst parameter, while canAssign and binaryType refuse that type.
        if (!accept(TokenKind::RBracket)) {
            do {
                ExprPtr item = parseExpression();
                if (item->type == ScriptType::Void || item->type == ScriptType::ArrayOfConst)
                    failAt(QStringLiteral("Type mismatch"), item->line, item->column);
                items.push_back(std::move(item));
            } while (accept(TokenKind::Comma));
            expect(TokenKind::RBracket, "]");
        }
        return std::make_unique<ArrayExpr>(std::move(items), line, column);
    }
    case TokenKind::At:
    case TokenKind::Caret:
        fail(QStringLiteral("Pointers are not supported"));
    case TokenKind::Identifier:
        // "not" binds tighter than the binary operators: "not a = b" means (not a) = b.
        if (acceptWord("not"))
            return makeUnary(Op::Not, parseFactor(), line, column);
        // Goes before the isReserved test, because nil and inherited are in both lists and would
        // otherwise get the general message.
        rejectUnsupportedWord(InExpressions);
        if (isReserved(t.text))
            fail(QStringLiteral("Expression expected"));
        {
            bool resultTarget = false;
            return parseDesignator(false, &resultTarget);
        }
    default:
        fail(QStringLiteral("Expression expected"));
    }
}

const ScriptParser::Symbol *ScriptParser::findSymbol(const QString &lowerName) const
{
    // Locals hide globals of the same name. The pointer leads into the hash and must not be kept
    // across a call of declare; parsing an expression makes none.
    if (m_routine) {
        const auto it = m_locals.constFind(lowerName);
        if (it != m_locals.constEnd())
            return &it.value();
    }
    const auto it = m_globals.constFind(lowerName);
    return it != m_globals.constEnd() ? &it.value() : nullptr;
}

ExprPtr ScriptParser::parseDesignator(bool forAssignment, bool *isResultTarget)
{
    const Token &nameTok = tok();
    const int line = nameTok.line, column = nameTok.column;
    const QString name = expectIdentifier();
    ExprPtr e;
    // Names are sought in the script first, then in the host environment, then among true, false
    // and null, so an earlier place hides a later one.
    if (const Symbol *s = findSymbol(name)) {
        switch (s->kind) {
        case Symbol::Kind::GlobalVar:
            e = std::make_unique<GlobalVarExpr>(s->slot, s->type, line, column);
            break;
        case Symbol::Kind::LocalVar:
            e = std::make_unique<LocalVarExpr>(s->slot, s->type, line, column);
            break;
        case Symbol::Kind::RefParam:
            e = std::make_unique<RefParamExpr>(s->slot, s->type, line, column);
            break;
        case Symbol::Kind::Constant:
            // A constant is replaced by its value and looks like any other literal from here on.
            // Testing for the assignment now lets the message give its name.
            if (forAssignment && tok().kind == TokenKind::Assign)
                fail(QStringLiteral("Cannot assign to constant '%1'").arg(nameTok.spelling));
            e = std::make_unique<LiteralExpr>(s->value, s->type, line, column);
            break;
        case Symbol::Kind::Routine:
            // In its own body a function's name before := stands for the result slot; anywhere
            // else it is a call. So "F := n * F(n - 1)" calls on the right and stores on the left.
            if (forAssignment && tok().kind == TokenKind::Assign && s->routine == m_routine &&
                m_routine->resultSlot >= 0) {
                *isResultTarget = true;
                return std::make_unique<LocalVarExpr>(m_routine->resultSlot, m_routine->signature.result,
                                                      line, column);
            }
            e = parseCall(nameTok, s->routine->signature, nullptr, s->routine);
            break;
        }
    } else if (const ScriptEnvironment::Entry *entry = m_env.find(name)) {
        switch (entry->kind) {
        case ScriptEnvironment::EntryKind::Routine: {
            const NativeRoutine &nr = m_env.routine(entry->index);
            e = parseCall(nameTok, nr.signature, &nr, nullptr);
            break;
        }
        case ScriptEnvironment::EntryKind::Variable:
            // The node is given the address of the environment's variable, as a native call is
            // given that of its routine, so the environment has to stay alive as long as the
            // program is used.
            e = std::make_unique<HostVarExpr>(&m_env.variable(entry->index), line, column);
            break;
        case ScriptEnvironment::EntryKind::Constant: {
            const ScriptValue &v = m_env.constant(entry->index);
            // A host constant brings a value but no static type, so one is derived from its kind.
            // Null and Empty become Variant.
            const ScriptType t = v.kind == ScriptValue::Kind::Integer    ? ScriptType::Integer
                                 : v.kind == ScriptValue::Kind::Float    ? ScriptType::Double
                                 : v.kind == ScriptValue::Kind::String   ? ScriptType::String
                                 : v.kind == ScriptValue::Kind::Boolean  ? ScriptType::Boolean
                                 : v.kind == ScriptValue::Kind::DateTime ? ScriptType::DateTime
                                                                         : ScriptType::Variant;
            e = std::make_unique<LiteralExpr>(v, t, line, column);
            break;
        }
        }
    } else if (name == QLatin1String("true") || name == QLatin1String("false")) {
        e = std::make_unique<LiteralExpr>(ScriptValue::fromBool(name == QLatin1String("true")),
                                          ScriptType::Boolean, line, column);
    } else if (name == QLatin1String("null")) {
        e = std::make_unique<LiteralExpr>(ScriptValue::null(), ScriptType::Variant, line, column);
    } else {
        failAt(QStringLiteral("Unknown identifier '%1'").arg(nameTok.spelling), line, column);
    }

    // Each round wraps the node built so far as the base of a new one, so an indexed text can be
    // indexed again.
    while (tok().kind == TokenKind::LBracket) {
        const int bl = tok().line, bc = tok().column;
        if (e->type != ScriptType::String && e->type != ScriptType::Variant)
            fail(QStringLiteral("Only texts can be indexed"));
        ++m_pos;
        ExprPtr index = parseExpression();
        if (index->type != ScriptType::Integer && index->type != ScriptType::Variant)
            failAt(QStringLiteral("Type mismatch"), index->line, index->column);
        expect(TokenKind::RBracket, "]");
        // Computed before e and index are moved into the new node.
        const int depth = 1 + std::max(e->treeDepth, index->treeDepth);
        if (depth > MaxTreeDepth)
            failAt(QStringLiteral("Expression too complex"), bl, bc);
        e = std::make_unique<StringIndexExpr>(std::move(e), std::move(index), bl, bc);
        e->treeDepth = depth;
    }
    if (tok().kind == TokenKind::Dot && peekTok().kind == TokenKind::Identifier)
        fail(QStringLiteral("Objects are not supported"));
    // parseCall has already read the argument list of a routine, so a parenthesis still standing
    // here follows something that cannot be called.
    if (tok().kind == TokenKind::LParen)
        fail(QStringLiteral("'%1' is not a routine").arg(nameTok.spelling));
    return e;
}

ExprPtr ScriptParser::parseCall(const Token &nameTok, const ScriptSignature &sig, const NativeRoutine *native,
                                const Routine *routine)
{
    const int line = nameTok.line, column = nameTok.column;
    std::vector<ExprPtr> args;
    // Parentheses are optional: F and F() both give an empty argument list.
    if (accept(TokenKind::LParen)) {
        if (!accept(TokenKind::RParen)) {
            do {
                args.push_back(parseExpression());
            } while (accept(TokenKind::Comma));
            expect(TokenKind::RParen, ")");
        }
    }
    if (args.size() > sig.params.size())
        failAt(QStringLiteral("Invalid number of parameters"), line, column);
    int depth = 1;
    // Walks the parameters and not the arguments, so that missing ones are filled in. With three
    // parameters and a default for the last, a call with two arguments gets a third as a literal,
    // while a call with one fails at the second. Afterwards args and parameters match in number.
    for (size_t i = 0; i < sig.params.size(); ++i) {
        const ScriptParam &p = sig.params[i];
        if (i >= args.size()) {
            if (!p.hasDefault)
                failAt(QStringLiteral("Invalid number of parameters"), line, column);
            args.push_back(std::make_unique<LiteralExpr>(p.defaultValue, p.type, line, column));
            continue;
        }
        const Expr &a = *args[i];
        depth = std::max(depth, a.treeDepth + 1);
        if (p.type == ScriptType::ArrayOfConst) {
            if (a.type != ScriptType::ArrayOfConst)
                failAt(QStringLiteral("Type mismatch"), a.line, a.column);
        } else if (p.byRef) {
            // The routine needs a variable to work on. A single character of a text can be
            // assigned to, but it is no variable of its own and is refused as well.
            if (!dynamic_cast<const LValueExpr *>(&a) || dynamic_cast<const StringIndexExpr *>(&a))
                failAt(QStringLiteral("Variable required"), a.line, a.column);
            if (!canPassByRef(p.type, a.type))
                failAt(QStringLiteral("Type mismatch"), a.line, a.column);
        } else {
            checkAssignable(p.type, a);
        }
    }
    if (depth > MaxTreeDepth)
        failAt(QStringLiteral("Expression too complex"), line, column);
    ExprPtr e;
    if (native) {
        // A native call takes at most MaxArgs arguments; no such limit is set here for routines of
        // the script.
        if (args.size() > size_t(NativeCallExpr::MaxArgs))
            failAt(QStringLiteral("Invalid number of parameters"), line, column);
        e = std::make_unique<NativeCallExpr>(native, std::move(args), line, column);
    } else {
        e = std::make_unique<UserCallExpr>(routine, std::move(args), sig.result, line, column);
    }
    e->treeDepth = depth;
    return e;
}

// ---- headings of host routines ---------------------------------------------

ScriptSignature ScriptParser::parseHeading(const QString &declaration)
{
    // Reads the heading of a host routine with the same methods as a script, so both share one
    // syntax for parameters, types and defaults. The constructor sits inside the try because it
    // throws ParseError too. A bad heading comes from the host program and not from a script, so
    // it leaves as std::invalid_argument.
    try {
        // With no host names known, a default value has to be built from literals, true, false and
        // null.
        ScriptParser p(declaration, emptyEnvironment());
        ScriptSignature sig;
        const bool isFunction = p.isWord("function");
        if (!isFunction && !p.isWord("procedure"))
            p.fail(QStringLiteral("'PROCEDURE' or 'FUNCTION' expected"));
        ++p.m_pos;
        // Taken before expectIdentifier, which returns the lower-case form and moves on.
        sig.name = p.tok().spelling;
        p.expectIdentifier();
        sig.params = p.parseParams();
        if (isFunction) {
            p.expect(TokenKind::Colon, ":");
            sig.result = p.parseType();
        }
        // The closing semicolon is optional, but nothing may follow it.
        p.accept(TokenKind::Semicolon);
        if (p.tok().kind != TokenKind::End)
            p.fail(QStringLiteral("End of declaration expected"));
        return sig;
    } catch (const ParseError &e) {
        throw std::invalid_argument(
            QStringLiteral("Bad routine heading \"%1\": %2").arg(declaration, e.message).toStdString());
    }
}

} // namespace zelmo::script
