// Parsing a large generated layout through CXmlFile against plain pugixml
// with the same options in the same run.  The "ratio" counter is pugixml
// time / CXmlFile time (goal >= 0.9).
#include "objects/xml.h"
#include "objects/xml/xml_impl.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <string>

namespace {

// Builds the layout once on the first call and keeps it for the process: 2000 dialogs of 12
// controls each, every control with a caption and a text element, so both parsers get the same
// sizeable input.
const std::string& layout()
{
    static const std::string text = [] {
        std::string t = "<?xml version=\"1.0\"?>\n<Layouts>\n";
        for (int dialog = 0; dialog < 2000; ++dialog) {
            t += "    <Dialog name=\"dialog_" + std::to_string(dialog) + "\" rect=\"0, 0, 1024, 768\" modal=\"true\">\n";
            for (int control = 0; control < 12; ++control) {
                t += "        <Control type=\"BUTTON\" kind=\"menu_button\" pos=\"" + std::to_string(control * 10) +
                     ", 20\" scale=\"1.5\" color=\"FF808080\">\n";
                t += "            <Caption string=\"IDS_ITEM_" + std::to_string(control) +
                     "\" style=\"big\" angle=\"0\"/>\n";
                // Text content with an entity and a tab, so each parse must also handle character
                // data, not only attributes.
                t += "            <Text>  Some text &amp; more text\n\tkept as written </Text>\n";
                t += "        </Control>\n";
            }
            t += "    </Dialog>\n";
        }
        t += "</Layouts>\n";
        return t;
    }();
    return text;
}

void BM_XmlParseLayout(benchmark::State& state)
{
    const std::string& text = layout();
    double engine = 0;
    double plain = 0;
    const auto parse_engine = [&] {
        const auto start = std::chrono::steady_clock::now();
        {
            velmo::CXmlFile file(text, true);
            benchmark::DoNotOptimize(file.SelectNode("Layouts").IsValid());
        }
        engine += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto parse_plain = [&] {
        const auto start = std::chrono::steady_clock::now();
        {
            pugi::xml_document document;
            // The engine's own parse options, so both sides parse the text alike.
            const auto result = document.load_buffer(text.data(), text.size(), velmo::xml_impl::parse_options);
            benchmark::DoNotOptimize(result.status);
            benchmark::DoNotOptimize(document.document_element());
        }
        plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool engine_first = true;
    for (auto _ : state) {
        // Alternate the order so neither side always meets the warmer caches.
        if (engine_first) {
            parse_engine();
            parse_plain();
        } else {
            parse_plain();
            parse_engine();
        }
        engine_first = !engine_first;
    }
    state.counters["layout_MB"] = text.size() / 1e6;
    // Bytes parsed over summed seconds: a 10 MB layout parsed 100 times in 2 s gives 500 MB/s.
    state.counters["cxmlfile_MBps"] = text.size() * state.iterations() / engine / 1e6;
    state.counters["pugixml_MBps"] = text.size() * state.iterations() / plain / 1e6;
    // Above 1 means CXmlFile is faster; 1.8 s plain against 2.0 s engine gives 0.9, the goal.
    state.counters["ratio"] = plain / engine;
}
// Runs iterations for at least two seconds, so the alternating order covers many rounds.
BENCHMARK(BM_XmlParseLayout)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
