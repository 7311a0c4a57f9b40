// The text service: a placeholder that only logs that printing is not
// implemented.  Labels (CLabel) are the way to draw text.
#pragma once

#include <string>

namespace velmo {

class IText {
public:
    // Each returns 0 and logs a debug record.
    virtual int Print(const std::string& text) = 0;
    virtual int Print(float x, float y, const std::string& text) = 0;
    virtual int Print(float x, float y, const std::string& style_alias, const std::string& text) = 0;

    virtual ~IText() = default;
};

} // namespace velmo
