#include "app/wiring/ServiceFactories.h"

#include "app/Program.h"
#include "app/wiring/CatalogSaveHooks.h"
#include "app/wiring/ShellConsoleSurface.h"
#include "audio/AudioEngine.h"
#include "audio/AudioEngineInterface.h"
#include "catsaver/RuskelCat.h"
#include "core/Trap.h"
#include "skin/console/ConsoleSkin.h"

namespace velmora {

namespace {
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
    void setChangeNotSavedNotice(std::function<void(const QString& text)> show) override {
        connectChangeNotSavedNotice(*m_cat, std::move(show));
    }
    RuskelCat* ruskelCat() const override { return m_released ? nullptr : m_cat.get(); }

private:
    std::unique_ptr<RuskelCat> m_cat;
    bool m_released = false;
};
}  // namespace

void addStandardFactories(ProgramServices& services) {
    // VELMORA_AUDIO=null selects the clocked null output, else the sound server.
    services.createEngine = [] { return std::unique_ptr<AudioEngineInterface>(std::make_unique<AudioEngine>()); };
    services.createSaveServer = [] { return std::unique_ptr<SaveServerLink>(std::make_unique<RuskelCatLink>()); };
    services.createConsole = [] { return std::unique_ptr<ConsoleSurface>(std::make_unique<ShellConsoleSurface>()); };
    services.splashPicture = [] { return ConsoleSkin::instance().splash(); };
}

}  // namespace velmora
