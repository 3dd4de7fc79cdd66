#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace zelmo::importengine
{

class TImporter;

// A script of a definition, compiled. The importer owns every compiled
// script until it is destroyed; zones, clones and helpers only point to them.
// The script language derives from this to keep its compiled form.
class TImpCompiledScript
{
public:
    TImpCompiledScript(const QString &label, const QString &source) : Label(label), Source(source) {}
    virtual ~TImpCompiledScript() = default;

    QString Label;  // "BOF", "EOF", "la zone X.OnPost", ...
    QString Source; // the text as it stood in the definition
};

// One message of the script compiler. `line` counts from 1; 0 or a number
// past the end means the message belongs to no line of the script.
struct TImpScriptMessage {
    int line = 0;
    QString text;
};

// The result of a compilation: a script, or the compiler's messages.
struct TImpScriptCompileResult {
    std::unique_ptr<TImpCompiledScript> script;
    QList<TImpScriptMessage> messages;
};

// What the loader calls to compile each script of a definition. The script
// language implements it; TImporter::CompileScript turns a failure into the
// engine's error text, quoting the offending line of the source.
class TImpScriptCompiler
{
public:
    virtual ~TImpScriptCompiler() = default;
    // `label` names the script in messages. A failed compilation returns no
    // script and at least one message.
    virtual TImpScriptCompileResult Compile(TImporter &importer, const QString &label,
                                            const QString &source) = 0;
};

// Keeps the text without compiling it: every script is accepted. It stands
// in until a script language is installed.
class TImpStoredScriptCompiler : public TImpScriptCompiler
{
public:
    TImpScriptCompileResult Compile(TImporter &importer, const QString &label,
                                    const QString &source) override;
};

// The compiler new importers start with: the one installed with
// setDefaultScriptCompiler, or a TImpStoredScriptCompiler.
std::shared_ptr<TImpScriptCompiler> defaultScriptCompiler();
// Installs the compiler that importers created afterwards use (nullptr puts
// back the storing one).
void setDefaultScriptCompiler(std::shared_ptr<TImpScriptCompiler> compiler);

} // namespace zelmo::importengine
