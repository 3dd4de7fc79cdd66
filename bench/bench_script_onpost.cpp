// What an on-post script of ten statements adds to an import. Each line of a
// sales statement fills the fields of a zone (split, values parsed, record
// closed) as the run does; the same pass is timed without a script (the
// floor) and with the script run before each record closes. The target is a
// ratio of at most 1.5.
//
//   bench_script_onpost [sales.csv]   (from /work/shared/bench/gen_sales.py;
//                                      without it, 1 000 000 generated lines)
#include "importengine/model/TImpZoneField.h"
#include "importengine/model/TImporter.h"
#include "importengine/model/ValueParsing.h"
#include "importengine/script/ImportScriptCompiler.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

using namespace zelmo;
using namespace zelmo::importengine;

namespace
{

const char *const onPost = R"(var
  total: Double;
  lines: Integer;
begin
  title := Trim(title);
  if qty = 0 then qty := 1;
  amount := price * qty;
  if Length(isrc) = 12 then PutString('isrc.codetype', 'ISRC');
  country := UpperCase(country);
  if country = 'UK' then country := 'GB';
  total := total + amount;
  lines := lines + 1;
  if amount < 0 then debug('return: ' + title);
  store := Copy(store, 1, 20);
end.)";

QStringList readLines(int argc, char **argv)
{
    QStringList lines;
    if (argc > 1) {
        QFile f(QString::fromLocal8Bit(argv[1]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            std::exit(1);
        }
        lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeFirst(); // header
        return lines;
    }
    const char *stores[] = {"Spotify", "Apple Music", "Deezer", "YouTube (Ads)"};
    const char *countries[] = {"FR", "uk", "DE", "US", "BE"};
    for (int i = 0; i < 1000000; ++i) {
        lines << QStringLiteral(
                     "2024-03-31;2024-02;%1;Artist %2;  Title %3 ;FR%4;3700000000000;%5;1;Song;%6;0;0,%7")
                     .arg(QLatin1String(stores[i % 4]))
                     .arg(i % 3000)
                     .arg(i % 37000)
                     .arg(1000000000 + i % 37000)
                     .arg(i % 97 == 0 ? -1 : i % 7 + 1)
                     .arg(QLatin1String(countries[i % 5]))
                     .arg(789993 + i % 1000, 8, 10, QLatin1Char('0'));
    }
    return lines;
}

struct Workload {
    TImporter imp;
    TImpZone *zone = nullptr;
    QList<QPair<int, TImpZoneField *>> columns; // source column, field

    Workload()
    {
        imp.setScriptCompiler(std::make_shared<ImportScriptCompiler>());
        TImpLevel *sales = imp.AddLevel(nullptr, QStringLiteral("sales"));
        auto z = std::make_unique<TImpZone>();
        z->fname = QStringLiteral("Sales");
        z->fLevel = sales;
        z->fImporter = &imp;
        const struct {
            const char *name;
            impFieldType type;
            int column;
        } fields[] = {{"store", iftString, 2}, {"artist", iftString, 3}, {"title", iftString, 4},
                      {"isrc", iftString, 5},  {"qty", iftInteger, 7},   {"country", iftString, 10},
                      {"price", iftFloat, 12}, {"amount", iftFloat, -1}};
        for (const auto &f : fields) {
            TImpFieldDef *def = imp.AddFieldDef(sales, QLatin1String(f.name), f.type, nullptr, 0);
            auto field = std::make_unique<TImpZoneField>();
            field->fFieldDef = def;
            field->fZone = z.get();
            columns.append({f.column, field.get()});
            z->fFields.Add(std::move(field));
        }
        zone = z.get();
        imp.Zones.Add(std::move(z));
        CurrentImporter = &imp;
        CurrentZone = zone;
    }

    // One pass over the lines; returns the processor time it took in
    // milliseconds (less disturbed than the wall clock on a busy machine).
    qint64 pass(const QStringList &lines, TImpCompiledScript *script, int *failures)
    {
        const qint64 start = cpuMs();
        for (const QString &line : lines) {
            const QStringList cells = line.split(QLatin1Char(';'));
            for (const auto &[column, field] : columns) {
                if (column < 0 || column >= cells.size())
                    continue;
                const QString &text = cells.at(column);
                switch (field->fFieldDef->ftype) {
                case iftInteger:
                    field->Value = ParseIntegerValue(text);
                    break;
                case iftFloat:
                    field->Value = ParseFloatValue(text);
                    break;
                default:
                    field->Value = Variant(text);
                    break;
                }
                field->IsPostable = true;
            }
            if (script && !RunImportScript(script).ok)
                ++*failures;
            zone->CloseRecord(false);
        }
        return cpuMs() - start;
    }

    static qint64 cpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
};

} // namespace

int main(int argc, char **argv)
{
    const QStringList lines = readLines(argc, argv);
    Workload w;
    TImpCompiledScript *script =
        w.imp.CompileScript(QStringLiteral("la zone Sales.OnPost"), QString::fromUtf8(onPost));
    int failures = 0;
    w.pass(lines, nullptr, &failures); // warm-up
    // Alternate the two passes and keep the best of each.
    qint64 floorMs = std::numeric_limits<qint64>::max(), withScriptMs = floorMs;
    for (int round = 0; round < 3; ++round) {
        floorMs = std::min(floorMs, w.pass(lines, nullptr, &failures));
        withScriptMs = std::min(withScriptMs, w.pass(lines, script, &failures));
    }
    failures /= 3;
    std::printf("records: %lld\n", static_cast<long long>(lines.size()));
    std::printf("floor (fill and close, no script): %lld ms\n", static_cast<long long>(floorMs));
    std::printf("with a ten-statement on-post script: %lld ms\n", static_cast<long long>(withScriptMs));
    std::printf("script cost per record: %.3f us\n",
                lines.isEmpty() ? 0.0 : 1000.0 * double(withScriptMs - floorMs) / double(lines.size()));
    std::printf("failed script runs: %d\n", failures);
    std::printf("ratio: %.2f (target <= 1.50)\n", floorMs > 0 ? double(withScriptMs) / double(floorMs) : 0.0);
    return 0;
}
