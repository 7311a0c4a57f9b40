// The text service: a placeholder kept so the interface has an owner; every
// Print only logs that it is not implemented.
#pragma once

#include "core/singleton.h"
#include "systems/text.h"
#include "systems/text/text_provider.h"

namespace velmo::engine_impl {

class CTextSystem : public IText, public ITextProvider, public core::singleton<CTextSystem> {
public:
    int Print(const std::string& text) override;
    int Print(float x, float y, const std::string& text) override;
    int Print(float x, float y, const std::string& style_alias, const std::string& text) override;

    VELMO_SINGLETON_LIFE(CTextSystem)
    core::static_interface<IText> GetTextSystem() override;
};

} // namespace velmo::engine_impl
