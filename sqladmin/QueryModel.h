#pragma once

#include "appcore/core/Variant.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace zelmo::sqladmin
{

// One parameter of a catalogued query: asked for before the query runs and
// bound to `:name` in its statement.
struct TSQLParam {
    QString name;                       // as in the statement; lower case when read from a file
    QString typ;                        // "int", "str", "dat", "dbl", "boo" or a lookup kind "lu_..."
    QString libelle;                    // label of the parameters dialog
    Variant default_ = Variant::null(); // proposed value; the value last entered after a run
    QWidget *editor = nullptr;          // the dialog's input, valid while the dialog lives
};

// How one result column is shown: caption, format, totals, grouping, key.
struct TSQLColumn {
    QString name; // result column it applies to (case ignored)
    QString typ;  // "int", "dbl", "dat" or "str": which kind of column `format` applies to
    QString libelle;
    QString format;
    bool total = false;
    bool count = false;
    bool group = false;
    bool iskey = false;
    bool allowModification = false;
    bool isInvisible = false;
};

// A list of values offered for a lookup parameter: `sql` gives `id` and `name`.
struct TLookup {
    QString name; // caption, shown in the list of types
    QString typ;  // the lookup kind, "lu_idtitre"
    QString sql;
};

// An owning list with the typed access the windows use.
template <typename T> class OwningList
{
public:
    int Count() const { return int(m_items.size()); }
    T *GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    void SetItem(int index, std::unique_ptr<T> item) { m_items.at(size_t(index)) = std::move(item); }
    T *Add(std::unique_ptr<T> item = std::make_unique<T>())
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    void Clear() { m_items.clear(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

using TSqlParamList = OwningList<TSQLParam>;
using TSqlColumnList = OwningList<TSQLColumn>;

class TLookupList : public OwningList<TLookup>
{
public:
    // The first lookup whose kind equals `ATyp` in lower case; nullptr when none.
    TLookup *findByName(const QString &ATyp) const;
};

// Which attributes a reader keeps: the catalogue window reads everything; the
// SQL console keeps less (no English texts, no key/edit/visibility flags, its
// texts cut to its fixed capacities).
enum class QueryReadProfile { Catalogue, Console };

// One catalogued query, read from and written to its XML file.
class TqelRequete
{
public:
    TqelRequete() = default;
    TqelRequete(const TqelRequete &) = delete;
    TqelRequete &operator=(const TqelRequete &) = delete;

    // Empties the seven texts, both lists and the statement.
    void Clear();
    // Replaces the whole model by the file's content; FFileName becomes
    // `AFilename`. Throws std::runtime_error for a file that cannot be read or
    // is no XML document.
    void LoadFromFile(const QString &AFilename, QueryReadProfile profile = QueryReadProfile::Catalogue);
    // The same from the bytes of a file.
    void LoadFromBytes(const QByteArray &bytes, QueryReadProfile profile = QueryReadProfile::Catalogue);
    // Writes the file (UTF-8 with BOM, CR LF) to `AFilename`, or to FFileName
    // when empty; FFileName is unchanged. Throws std::runtime_error.
    void SaveToFile(const QString &AFilename = QString()) const;
    // The exact bytes SaveToFile writes.
    QByteArray ToBytes() const;

    QString FFileName;
    QString FName;
    QString FDescription;
    QString FCategory;
    QString FName_EN;
    QString FDescription_EN;
    QString FCategory_EN;
    TSqlColumnList FColumns;
    TSqlParamList FParams;
    QString FQuery;
};

} // namespace zelmo::sqladmin
