// The fields an army's and a city's saved records share: the owner, the spied-by entries and a unit.
#pragma once
#include "game/framework/BitRecordFields.h"

#include <cstdint>

namespace RecordBits {

// The owner's registry id.
inline constexpr BitRecord::Field kOwner{"owner", 4};
// A human player's place in the list of humans; kNoSpy for none.
inline constexpr BitRecord::Field kSpiedBy{"spied by", 2};
inline constexpr uint8_t kNoSpy = 3;

// A unit of an army or a garrison as its record keeps it; an empty place is type 29 with no
// experience and no men.
struct Unit {
    uint8_t type = 29;
    uint8_t experience = 0;
    uint8_t men = 0;

    template <class V, class R>
    static void describe(V& v, R& r)
    {
        v.field({"unit type", 5}, r.type);
        v.field({"experience", 5, &BitRecord::upTo<20>}, r.experience);
        v.field({"men", 4, &BitRecord::upTo<10>}, r.men);
    }
};

}  // namespace RecordBits
