/*
 * Builds the importer's initial state and registers what a host declares: levels, field
 * definitions, global fields and scripts. Each registration looks its name up before building
 * anything, so a duplicate raises with the list unchanged. The lists and the script vector own the
 * objects, and callers get plain pointers to them. Field and global names are stored in lower
 * case, level names as given.
 */
#include "importengine/model/TImporter.h"

#include "appcore/core/UserInteraction.h"
#include "importengine/model/EImporterException.h"
#include "importengine/run/TImporterRunState.h"

namespace zelmo::importengine
{

TImporter::TImporter() : m_scriptCompiler(defaultScriptCompiler())
{
    // The current line is a global field every definition can read.
    AddGlobalField(QStringLiteral("currentlinenumber"), iftInteger, &m_status.m_currligne);
    // This must follow AddGlobalField, which sets the variable behind the new field to its initial
    // value and would overwrite the -1.
    m_status.ReportLine(-1);
    // A root level without parent. It takes the name, so a host that adds "none" again gets the
    // duplicate error.
    Levels.Add(std::make_unique<TImpLevel>(QStringLiteral("none"), nullptr));
    m_runState = std::make_unique<TImporterRunState>(*this);
}

// Defaulted here because the header only declares TImporterRunState, and deleting it through
// unique_ptr needs the complete type.
TImporter::~TImporter() = default;

TImpLevel *TImporter::AddLevel(TImpLevel *parent, const QString &name)
{
    if (Levels.FindLevel(name))
        throw EImporterException(QStringLiteral("Le niveau \"%1\" existe déjà").arg(name));
    auto level = std::make_unique<TImpLevel>(name, parent);
    // Taken before the move, which leaves `level` empty.
    TImpLevel *result = level.get();
    Levels.Add(std::move(level));
    return result;
}

TImpFieldDef *TImporter::addFieldDef(TImpLevel *level, const QString &name, impFieldType type,
                                     TImpFieldLink link, int maxLength)
{
    const QString lower = name.toLower();
    // Lower-cased first, so "Montant" and "montant" are the same field.
    if (FieldDefs.findByName(lower))
        throw EImporterException(QStringLiteral("Champ %1 dupliqué").arg(lower));
    auto def = std::make_unique<TImpFieldDef>();
    def->fname = lower;
    def->ftype = type;
    def->flevel = level;
    def->fFieldLink = link;
    def->fMaxLength = maxLength;
    TImpFieldDef *result = def.get();
    FieldDefs.Add(std::move(def));
    return result;
}

TImpFieldDef *TImporter::AddFieldDef(TImpLevel *level, const QString &name, impFieldType type,
                                     const QString &fieldName, int maxLength)
{
    // The nullptr selects the overload without a host link; the duplicate check is then the shared
    // one.
    TImpFieldDef *def = AddFieldDef(level, name, type, nullptr, maxLength);
    def->fFieldName = fieldName;
    return def;
}

TImpGlobalField *TImporter::AddGlobalField(const QString &name, impFieldType type, TImpHostVariable variable)
{
    const QString lower = name.toLower();
    if (GlobalFields.findByName(lower))
        throw EImporterException(QStringLiteral("Champ global %1 dupliqué").arg(lower));
    auto g = std::make_unique<TImpGlobalField>();
    g->fname = lower;
    g->ftype = type;
    g->IsVariant = std::holds_alternative<Variant *>(variable);
    g->fValue = variable;
    // Comes after the type and the variable are set, since it writes the initial value to the
    // host's variable.
    g->InitValue();
    TImpGlobalField *result = g.get();
    GlobalFields.Add(std::move(g));
    return result;
}

TImpCompiledScript *TImporter::CompileScript(const QString &label, const QString &source)
{
    TImpScriptCompileResult result = m_scriptCompiler->Compile(*this, label, source);
    // A script that comes with any message is refused too. The vector holds unique_ptrs, so
    // pointers returned earlier stay valid when it grows.
    if (result.script && result.messages.isEmpty()) {
        m_scripts.push_back(std::move(result.script));
        return m_scripts.back().get();
    }
    // Each message: its line, the compiler's text and, when the line is one
    // of the script's, that line's text, so the author sees what is wrong.
    const QStringList lines = source.split(QLatin1Char('\n'));
    QString text;
    for (const TImpScriptMessage &m : result.messages) {
        text += QString::number(m.line) + QStringLiteral(": ") + m.text;
        if (m.line >= 1 && m.line <= lines.size()) {
            QString line = lines.at(m.line - 1);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            text += QStringLiteral(" : ") + line;
        }
        text += QStringLiteral("\r\n");
    }
    // Without a script or a message the error would have no reason to show.
    if (result.messages.isEmpty())
        text = QStringLiteral("0: no compiled script\r\n");
    throw EImporterException(QStringLiteral("Erreur de compilation pour %1\r\n%2").arg(label, text));
}

UserInteraction &TImporter::notifier() const
{
    return m_notifier ? *m_notifier : userInteraction();
}

void TImporter::Log(const QString &message, bool isDebug, int indent)
{
    if (OnLog)
        OnLog(this, message, isDebug, indent);
}

} // namespace zelmo::importengine
