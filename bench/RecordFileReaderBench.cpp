// The reading side of the XML import without a database: 20 data files of 10,000 records of seven
// columns (as bench/xml_exchange_bench.sh imports) read into rows by the import's reader with 1 to
// 4 threads, the rows handed back to it as the import does once they are written; and the rows of
// one file built by looking each field's attribute up by name and setting it by name (as the
// reader did before) against the reader's way, values in field order and fields appended.
// Run: build-bench/bin/record_file_reader_bench

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstring>

#include "database/exchange/OrlDbsRecordFileReader.h"
#include "database/exchange/OrlDbsXMLFiles.h"

namespace {

constexpr int kFiles = 20;
constexpr int kRowsPerFile = 10000;
const char* const kNames[] = {"B_NR", "B_MENGE", "B_TEXT1", "B_TEXT2", "B_TEXT3", "B_TEXT4", "B_TEXT5"};

std::vector<TImportField> Fields() {
  std::vector<TImportField> fields;
  for (const char* name : kNames)
    fields.push_back({QString::fromLatin1(name), name, std::strcmp(name, "B_MENGE") == 0});
  return fields;
}

// The data files, written once for every benchmark.
struct DataFiles {
  QTemporaryDir folder;
  QStringList files;
  DataFiles() {
    int row = 0;
    for (int file = 1; file <= kFiles; ++file) {
      const QString name = folder.filePath(XmlDataFileName(QStringLiteral("BENCH"), file));
      TXmlTableFileWriter writer(name);
      std::vector<QByteArray> heads;
      for (const char* field : kNames) heads.push_back(TXmlTableFileWriter::AttributeHead(QString::fromLatin1(field)));
      for (int n = 0; n < kRowsPerFile; ++n, ++row) {
        writer.BeginElement("Record");
        writer.AddAttributeValue(heads[0], QStringLiteral("K%1").arg(row, 9, 10, QLatin1Char('0')));
        writer.AddAttributeInt(heads[1], row);
        writer.AddAttributeValue(heads[2], QStringLiteral("Benennung %1").arg(row));
        writer.AddAttributeValue(heads[3], QStringLiteral("Werkstoff & Norm %1").arg(row % 97));
        writer.AddAttributeValue(heads[4], QStringLiteral("Bemerkung <%1>").arg(row % 13));
        writer.AddAttributeValue(heads[5], QStringLiteral("Hersteller %1").arg(row % 31));
        writer.AddAttributeValue(heads[6], QStringLiteral("Zeile \"%1\"").arg(row));
        writer.EndElement("Record");
      }
      writer.Close();
      files << name;
    }
  }
};

const DataFiles& Data() {
  static const DataFiles data;
  return data;
}

void BM_ReadFiles(benchmark::State& state) {
  const DataFiles& data = Data();
  for (auto _ : state) {
    TRecordFileReader reader(data.files, data.folder.path(), Fields(), {}, true, int(state.range(0)));
    qint64 rows = 0;
    for (TParsedFilePart part = reader.Next(); part.kind != TParsedFilePart::TKind::Done; part = reader.Next()) {
      auto written = std::make_unique<TOrlRecords>();
      for (TParsedRecord& record : part.records) written->Add(std::move(record.row));
      rows += written->Count();
      reader.Discard(std::move(written));
    }
    if (rows != qint64(kFiles) * kRowsPerFile) state.SkipWithError("rows missing");
  }
  state.SetItemsProcessed(state.iterations() * kFiles * kRowsPerFile);
}

// One file's rows: 0 by name, 1 in field order.
void BM_BuildRows(benchmark::State& state) {
  const TXmlTableFileReader file(Data().files.first());
  const std::vector<TImportField> fields = Fields();
  std::vector<const char*> names;
  for (const TImportField& field : fields) names.push_back(field.attribute.constData());
  const QString zero = QStringLiteral("0");
  for (auto _ : state) {
    TOrlRecords rows;
    if (state.range(0) == 0) {
      QString value;
      file.ForEach("Record", [&](const TXmlTableFileReader::TAttributeLookup& attribute) {
        auto row = std::make_unique<TOrlRecord>();
        for (const TImportField& field : fields) {
          if (!attribute(field.attribute.constData(), value)) value = field.integer ? zero : QString();
          row->SetValue(field.name, value);
        }
        rows.Add(std::move(row));
        return true;
      });
    } else {
      file.ForEachValues("Record", names, [&](const char* const* values) {
        auto row = std::make_unique<TOrlRecord>();
        row->ReserveFields(int(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i)
          row->AppendField(fields[i].name, values[i] != nullptr ? QString::fromUtf8(values[i])
                                           : fields[i].integer  ? zero
                                                                : QString());
        rows.Add(std::move(row));
        return true;
      });
    }
    benchmark::DoNotOptimize(rows.Count());
  }
  state.SetItemsProcessed(state.iterations() * kRowsPerFile);
}

}  // namespace

BENCHMARK(BM_ReadFiles)->ArgName("threads")->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildRows)->ArgName("in_order")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
