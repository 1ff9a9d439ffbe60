// XML documents: reading and writing a generated document of about 1 MB. Bytes processed
// are the document's size, so the rates read as MB/s of XML text.
#include <benchmark/benchmark.h>

#include <string>

#include "base/str.h"
#include "files/file.h"
#include "files/xml_node.h"

namespace {

// A data file in the dialect: levels with attributes, numbers, words and entities.
std::string const& Document() {
    static std::string const doc = [] {
        std::string out = "<?xml version=\"1.0\"?>\n<dataroot>\n";
        for (int i = 0; out.size() < (1u << 20); ++i) {
            out += "    <level id=\"" + std::to_string(i) + "\" kind=plain>\n";
            out += "        <duration>" + std::to_string(120000 + i) + "</duration>\n";
            out += "        <title>Caf&#195;&#169; &amp; Bistro number " + std::to_string(i) +
                   "</title>\n";
            out += "        <intro>Welcome to the   \"busy\" day, serve them all!</intro>\n";
            out += "        <customer type=\"business\" count=3/>\n";
            out += "    </level>\n";
        }
        return out + "</dataroot>\n";
    }();
    return doc;
}

void BM_XmlParseString(benchmark::State& state) {
    std::string const& doc = Document();
    for (auto _ : state) {
        TXmlNode root;
        root.ParseString(doc.data(), doc.size());
        benchmark::DoNotOptimize(root.HasChildren());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_XmlParseString)->Unit(benchmark::kMillisecond);

// The same document as a memory file of the file layer: one call into the layer per byte.
void BM_XmlParseFile(benchmark::State& state) {
    std::string const& doc = Document();
    TFile::AddMemoryFile("bench/document.xml", const_cast<char*>(doc.data()),
                         static_cast<unsigned int>(doc.size()));
    for (auto _ : state) {
        TXmlNode root;
        root.ParseFile("bench/document.xml");
        benchmark::DoNotOptimize(root.HasChildren());
    }
    TFile::AddMemoryFile("bench/document.xml", nullptr, 0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_XmlParseFile)->Unit(benchmark::kMillisecond);

void BM_XmlWrite(benchmark::State& state) {
    TXmlNode root;
    root.ParseString(Document().c_str());
    TXmlNode* data = root.GetChild("dataroot");
    size_t written = data->AsString().length();
    for (auto _ : state) {
        str out = data->AsString();
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(written));
}
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);

}  // namespace
