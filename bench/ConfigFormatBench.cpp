// Loading and writing a large configuration file, against a plain pugixml parse of the same
// bytes. Run: build/bin/config_format_bench

#include "config/store/FastVQKReader.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <malloc.h>

#include <cstring>

namespace {

// The parse flags the configuration loader uses.
constexpr unsigned kLoaderFlags =
    pugi::parse_cdata | pugi::parse_fragment | pugi::parse_embed_pcdata;

// A project file of several MB: sections of numbered sub-keys with every kind of value, some
// escapes, non-Latin text and rectangle attributes.
const QByteArray& LargeConfigFile() {
  static const QByteArray bytes = [] {
    TVQKConnector connector;
    connector.SetAttribute(u"", QStringLiteral("Version"), QStringLiteral("1.1"));
    for (int section = 0; section < 120; ++section) {
      const QString sectionKey = QStringLiteral("SECTION%1").arg(section);
      connector.WriteAttributeInt(sectionKey, QStringLiteral("Count"), 60);
      for (int field = 1; field <= 60; ++field) {
        const QString key = sectionKey + QStringLiteral("\\Feld%1").arg(field);
        connector.WriteString(key + QStringLiteral("\\Name"), QStringLiteral("ARTIKEL_%1_%2").arg(section).arg(field));
        connector.WriteString(key + QStringLiteral("\\Caption"),
                              QString::fromUtf16(u"Bezeichnung für Größe & Länge <%1>").arg(field));
        connector.WriteInteger(key + QStringLiteral("\\Width"), field * 17);
        connector.WriteBool(key + QStringLiteral("\\Visible"), field % 3 != 0);
        connector.WriteFloat(key + QStringLiteral("\\Factor"), field / 7.0);
        connector.WriteList(key + QStringLiteral("\\Values"),
                            {QStringLiteral("A|B"), QStringLiteral("#1"), QString::fromUtf16(u"\u4E2D\u6587")});
        connector.WriteRects(key, {{field, field * 2, field * 3, field * 4}});
      }
    }
    return connector.SaveToBytes();
  }();
  return bytes;
}

// A file object keeps its connector and loads its file again after every change.
void BM_LoadConfig(benchmark::State& state) {
  const QByteArray& bytes = LargeConfigFile();
  TVQKConnector connector;
  for (auto _ : state) {
    if (!connector.Load(bytes)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(connector.Root().ChildCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
  state.counters["file_MB"] = double(bytes.size()) / 1e6;
}

// A new connector for every load, its memory freshly allocated.
void BM_LoadConfigFresh(benchmark::State& state) {
  const QByteArray& bytes = LargeConfigFile();
  for (auto _ : state) {
    TVQKConnector connector;
    if (!connector.Load(bytes)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(connector.Root().ChildCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_SaveConfig(benchmark::State& state) {
  TVQKConnector connector;
  connector.Load(LargeConfigFile());
  for (auto _ : state) {
    const QByteArray out = connector.SaveToBytes();
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(state.iterations() * LargeConfigFile().size());
}

// pugixml on its own, once with its default flags and once with the flags the loader uses.
void BM_PugixmlParse(benchmark::State& state) {
  const QByteArray& bytes = LargeConfigFile();
  const unsigned flags =
      state.range(0) == 0 ? pugi::parse_default : kLoaderFlags;
  for (auto _ : state) {
    pugi::xml_document document;
    const auto result = document.load_buffer(bytes.constData(), size_t(bytes.size()), flags, pugi::encoding_utf8);
    if (!result) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document.first_child());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The least any loader over pugixml's tree has to do: the parse with the loader's flags on a
// copy of the bytes, then one walk through the public interface that reads every name, text,
// attribute name and attribute value, without building or decoding anything. Against
// BM_PugixmlParse/0 it shows how much of a load goes to the parse and the walk alone.
void BM_PugixmlParseAndWalk(benchmark::State& state) {
  const QByteArray& bytes = LargeConfigFile();
  QByteArray buffer(bytes.size(), Qt::Uninitialized);
  for (auto _ : state) {
    std::memcpy(buffer.data(), bytes.constData(), size_t(bytes.size()));
    pugi::xml_document document;
    if (!document.load_buffer_inplace(buffer.data(), size_t(buffer.size()), kLoaderFlags, pugi::encoding_utf8))
      state.SkipWithError("parse failed");
    size_t characters = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
      characters += std::strlen(node.name()) + std::strlen(node.value());
      for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
        characters += std::strlen(attribute.name()) + std::strlen(attribute.value());
      if (const pugi::xml_node child = node.first_child()) {
        node = child;
        continue;
      }
      pugi::xml_node next = node.next_sibling();
      while (!next && node) {
        node = node.parent();
        next = node.next_sibling();
      }
      node = next;
    }
    benchmark::DoNotOptimize(characters);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

// One element with 100,000 attributes, which only a damaged or hostile file has: the check for
// an attribute given twice must not make its load quadratic.
void BM_LoadManyAttributes(benchmark::State& state) {
  QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE";
  for (int i = 0; i < 100000; ++i) bytes += " a" + QByteArray::number(i) + "=\"1\"";
  bytes += "></KORVANE>";
  TVQKConnector connector;
  for (auto _ : state) {
    if (!connector.Load(bytes)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(connector.Root().AttributeCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

}  // namespace

BENCHMARK(BM_LoadConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadConfigFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseAndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadManyAttributes)->Unit(benchmark::kMillisecond);

// The C library gives freed memory back to the system at once and takes it again on the next
// parse; on a virtual machine the page faults of that can cost more than the parse itself and
// swamp both figures. Keeping freed memory in the process measures the parsers' own work.
int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
