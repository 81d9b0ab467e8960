#include "editor/gui/unusablestore.h"

#include "store/storerescue.h"

namespace velmora {

std::optional<OpenedStore> openStoreForEditing(const QString& path, Prompts& prompts, const QDateTime& now) {
    try {
        return openSettingsStore(path);
    } catch (const UnusableStoreError& e) {
        const RescueOffer offer = rescueOffer(path, e, now);
        const int pick = prompts.choose(nullptr, offer.question, offer.choices);
        if (pick < 0 || pick >= offer.rescues.size()) return std::nullopt;
        try {
            return rescueStore(path, offer.keptAs, offer.rescues[pick]);
        } catch (const StoreError& failed) {
            prompts.error(nullptr, failed.text());
            return std::nullopt;
        }
    } catch (const StoreError& e) {
        prompts.error(nullptr, e.text());
        return std::nullopt;
    }
}

}  // namespace velmora
