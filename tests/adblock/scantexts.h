// Texts to run the byte scans over: every byte value, and random text made
// mostly of the bytes the scans look for, so that runs of them and of
// others cross block boundaries at every place.
#pragma once

#include <random>
#include <string>

namespace scantexts {

inline std::string every_byte_value()
{
    std::string text;
    for (int round = 0; round < 2; ++round) {
        for (int c = 0; c < 256; ++c)
            text += static_cast<char>(round == 0 ? c : 255 - c);
    }
    return text;
}

inline std::string random_text(std::size_t length, unsigned seed)
{
    static const std::string likely = "azAZ09%*^/?#\\@:._-";
    std::mt19937 random(seed);
    std::string text(length, '\0');
    for (char &c : text) {
        c = random() % 3 == 0 ? static_cast<char>(random() % 256) : likely[random() % likely.size()];
    }
    return text;
}

} // namespace scantexts
