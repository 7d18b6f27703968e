// A large urlencoded form body appearing in the flow detail's body viewer:
// the body set, its fields listed and the viewer drawn once, for 2,000 and
// 20,000 fields. The target is under 100 ms for 20,000.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

#include <string>

#include "Zentrol/TrafficViews/BodyViewer.h"
#include "Zentrol/TrafficViews/KeyValueList.h"
#include "bench/AppBenchRig.h"
#include "core/traffic/HTTPHeaders.h"
#include "core/traffic/SharedBytes.h"

namespace {

using namespace zentrol;
using zentrol::bench::app;

SharedBytes formBody(int64_t fields)
{
    std::string body;
    for (int64_t i = 0; i < fields; ++i) {
        if (i) body += '&';
        body += "field" + std::to_string(i) + "=value+number+" + std::to_string(i) + "%21";
    }
    return SharedBytes(std::move(body));
}

void FormBodyAppears(benchmark::State& state)
{
    app();
    const SharedBytes body = formBody(state.range(0));
    const HTTPHeaders headers{{"Content-Type", "application/x-www-form-urlencoded"}};
    BodyViewer viewer;
    viewer.resize(460, 600);
    viewer.show();
    QCoreApplication::processEvents();
    QImage canvas(viewer.size(), QImage::Format_ARGB32_Premultiplied);
    int64_t flow = 0;
    size_t rows = 0;
    for (auto _ : state) {
        // A new identity: a fresh model, as when another flow is selected.
        viewer.setBody(std::to_string(++flow) + "-Request", body, headers);
        QCoreApplication::processEvents();
        viewer.render(&canvas);
        rows = viewer.formList() ? viewer.formList()->builtRows().size() : 0;
        // The list the last body had goes outside the measured time, as the
        // event loop would delete it after the new one is on screen.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["builtRows"] = static_cast<double>(rows);
    state.SetLabel(std::to_string(state.range(0)) + " fields");
}
BENCHMARK(FormBodyAppears)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
