// A JSON reader that refuses nesting deeper than a fixed limit. nlohmann's
// parser itself keeps its own stack, but copying, comparing and writing a
// value recurse once per level: a hand-made file nested 100,000 deep would
// overflow the stack long after it was read. Refusing it at the read keeps
// every later walk over the value bounded.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>

namespace quorvel {

// Deeper than any file the program writes (a record file's values sit at
// depth 2) and shallow enough for any recursion over the value.
inline constexpr std::size_t MAX_JSON_DEPTH = 256;

// A DOM-building SAX handler for nlohmann::*_json::sax_parse that stops the
// parse, as a syntax error would, at the first array or object nested
// deeper than MAX_JSON_DEPTH. Subclasses hide (not override) handlers, as
// sax_parse calls them on the static type it is given.
template<typename BasicJson>
class DepthLimitedDomParser : public nlohmann::detail::json_sax_dom_parser<BasicJson>
{
    using Base = nlohmann::detail::json_sax_dom_parser<BasicJson>;

public:
    using Base::Base;

    bool start_object(std::size_t length)
    {
        return enter() && Base::start_object(length);
    }
    bool end_object()
    {
        --_depth;
        return Base::end_object();
    }
    bool start_array(std::size_t length)
    {
        return enter() && Base::start_array(length);
    }
    bool end_array()
    {
        --_depth;
        return Base::end_array();
    }

    bool too_deep() const { return _too_deep; }

private:
    bool enter()
    {
        if (++_depth > MAX_JSON_DEPTH) {
            _too_deep = true;
            return false;
        }
        return true;
    }

    std::size_t _depth = 0;
    bool _too_deep = false;
};

} // namespace quorvel
