#include "app/headless_run.hpp"

#include "platform/engine.hpp"
#include "platform/headless/headless_backend.hpp"

namespace dr::app {

int runHeadless(const Options& options, std::ostream& out, std::ostream& err) {
    (void)err;
    Engine engine;
    engine.persistentDataPath = options.dataDir;
    HeadlessBackend backend;
    double seconds = options.seconds > 0 ? options.seconds : 60;
    backend.run(engine, long(seconds * 60));
    out << "frames " << engine.time.frameCount() << "\n";
    return 0;
}

}  // namespace dr::app
