#include "app/wiring/ServiceFactories.h"

#include "app/Program.h"
#include "audio/AudioEngineInterface.h"
#include "core/Trap.h"

#ifdef VELMORA_HAVE_AUDIO_ENGINE
#include "audio/AudioEngine.h"
#endif
#ifdef VELMORA_HAVE_CATSAVER
#include "catsaver/RuskelCat.h"
#endif
#ifdef VELMORA_HAVE_SHELL
#include "app/wiring/ShellConsoleSurface.h"
#include "skin/console/ConsoleSkin.h"
#endif

namespace velmora {

namespace {
std::unique_ptr<AudioEngineInterface> createAudioEngine() {
#ifdef VELMORA_HAVE_AUDIO_ENGINE
    // VELMORA_AUDIO=null selects the clocked null output, else the sound server.
    return std::make_unique<AudioEngine>();
#else
    // Without an engine built in, the console reports the sound-card error and ends.
    return nullptr;
#endif
}

#ifdef VELMORA_HAVE_CATSAVER
// The console's RuskelCat behind the start-up's view of the save server. The
// object lives as long as the link, so whoever kept its address never reaches
// freed memory; once released it is no longer handed out.
class RuskelCatLink : public SaveServerLink {
public:
    RuskelCatLink() : m_cat(std::make_unique<RuskelCat>()) {}
    void Create(const QString& catalogFile) override {
        // A failed start is logged by RuskelCat itself; it tries again on the next save.
        m_released = false;
        m_cat->InitializeRuskel(catalogFile);
    }
    void Release() override {
        if (m_released) return;
        m_released = true;
        m_cat->Release();
    }
    void ShuttingDown() override { m_cat->setShuttingDown(true); }
    bool Active() const override { return !m_released; }
    RuskelCat* ruskelCat() const override { return m_released ? nullptr : m_cat.get(); }

private:
    std::unique_ptr<RuskelCat> m_cat;
    bool m_released = false;
};
#endif

std::unique_ptr<SaveServerLink> createSaveServerLink() {
#ifdef VELMORA_HAVE_CATSAVER
    return std::make_unique<RuskelCatLink>();
#else
    return nullptr;  // the Load logs that the save server is not available
#endif
}
}  // namespace

void addStandardFactories(ProgramServices& services) {
    services.createEngine = createAudioEngine;
    services.createSaveServer = createSaveServerLink;
#ifdef VELMORA_HAVE_SHELL
    services.createConsole = [] { return std::unique_ptr<ConsoleSurface>(std::make_unique<ShellConsoleSurface>()); };
    services.splashPicture = [] { return ConsoleSkin::instance().splash(); };
#endif
}

}  // namespace velmora
