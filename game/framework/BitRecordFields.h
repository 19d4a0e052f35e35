// Saved records described once: a record's field table drives its writer, its reader, its sizes, its fault check and its layout.
#pragma once
#include "game/framework/Serializable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace BitRecord {

// How a record keeps its fields: packed bits, the first most significant with nothing between
// fields (the slot's records, "settings.sav"), or little-endian words of whole bytes (the side
// record "slotN.ai").
enum class Encoding { Bits, Words };

// One field of a record: its name, its width in bits (a multiple of 8 in a record of words), the
// values the game writes into it (null: every value of the width), which bits of the value it
// holds (from bit `shift` up; a value may be kept in two fields, its low bits in one and its high
// bits in another), what a check says of a value refused ("#" stands for the value; null: the
// field's name and the value), the record's own tag for it (which fields change together, say)
// and the value a mended record puts in place of one refused.
struct Field {
    const char* name;
    unsigned width;
    bool (*valid)(uint64_t word) = nullptr;
    unsigned shift = 0;
    const char* fault = nullptr;
    unsigned tag = 0;
    uint32_t fallback = 0;

    bool accepts(uint64_t word) const { return !valid || valid(word); }
    std::string faultOf(uint64_t word) const
    {
        if (!fault)
            return std::string(name) + " " + std::to_string(word);
        std::string text = fault;
        if (const size_t at = text.find('#'); at != std::string::npos)
            text.replace(at, 1, std::to_string(word));
        return text;
    }
};

// Validity rules for Field::valid.
template <uint64_t Most>
bool upTo(uint64_t word)
{
    return word <= Most;
}
template <uint64_t Most, uint64_t Also>
bool upToOr(uint64_t word)
{
    return word <= Most || word == Also;
}
template <uint64_t... Values>
bool oneOf(uint64_t word)
{
    return ((word == Values) || ...);
}

// A float kept as its 32-bit pattern: a number from Low to High.
template <int Low, int High>
bool floatWithin(uint64_t word)
{
    const float value = std::bit_cast<float>(uint32_t(word));
    return word <= 0xFFFFFFFFu && std::isfinite(value) && value >= float(Low) && value <= float(High);
}
// A float kept as its 32-bit pattern: any number.
inline bool finite(uint64_t word)
{
    return word <= 0xFFFFFFFFu && std::isfinite(std::bit_cast<float>(uint32_t(word)));
}

// A record is a struct of values whose layout hands its fields, in the order they are written, to
// a visitor:
//   v.field(field, value)        one value (an integer, a flag, or a float kept as its 32-bit pattern);
//   v.each(field, values)        every value of a fixed array or of a vector as sized beforehand;
//   v.parts(parts)               every part (a struct with a layout of its own) of a fixed array
//                                or of a vector as sized beforehand;
//   v.part(part)                 one part;
//   v.list(count, parts)         a count field, then that many parts;
//   v.list(count, values, field) a count field, then that many values of the field;
//   v.items(name, parts, n)      `n` parts, counted by fields before them;
//   v.bits(field, flags...)      flags packed into one field from its lowest bit.
// A reader sizes fixed containers as the caller sized them beforehand (the registry's players,
// the cities a player owns) and counted ones as the record counts them.
//
// Where a part's layout lives is the record's Layout: by default the part's static
// `describe(v, part)`; a record may name another (free functions over structs it does not own).
struct Members {
    template <class V, class P>
    static void describe(V& v, P& part)
    {
        std::remove_const_t<P>::describe(v, part);
    }
};

template <class T>
uint64_t wordOf(const T& value)
{
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<uint32_t>(value);
    else if constexpr (std::is_same_v<T, bool>)
        return value ? 1u : 0u;
    else if constexpr (sizeof(T) <= 4)
        return uint32_t(value);
    else
        return uint64_t(value);
}

template <class T>
T valueOf(uint64_t word)
{
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(uint32_t(word));
    else if constexpr (std::is_same_v<T, bool>)
        return word != 0;
    else
        return T(word);
}

// A field at its place in a record: the field, its first bit, and how many times the field came
// before it (a slot's number, say, for a field every slot has).
struct Placed {
    Field field;
    size_t from;
    unsigned index = 0;
};

// The places of a walk, each field counted by its name.
class Places {
public:
    void add(const Field& f, size_t from)
    {
        placed.push_back({f, from, seen_[f.name]++});
    }
    std::vector<Placed> placed;

private:
    std::map<std::string, unsigned> seen_;
};

template <class C>
using ItemOf = std::remove_cvref_t<decltype(*std::begin(std::declval<C&>()))>;

// The walk shared by every visitor: containers, counts, packed flags and parts taken apart into
// fields. A visitor supplies `field`; a reader also `admits` (whether `n` items of at least
// `leastBits` each may be read) to size counted containers.
template <class Self, class Layout>
class Walker {
public:
    template <class P>
    void part(P& p)
    {
        Layout::describe(self(), p);
    }
    template <class C>
    void each(const Field& f, C& values)
    {
        for (auto& value : values)
            self().field(f, value);
    }
    template <class C>
    void parts(C& ps)
    {
        for (auto& p : ps)
            part(p);
    }
    template <class C>
    void list(const Field& count, C& items)
    {
        size_t least = 0;
        if constexpr (!std::is_const_v<C>)
            least = leastBits<ItemOf<C>>();
        if (sized(count, items, least))
            parts(items);
    }
    template <class C>
    void list(const Field& count, C& values, const Field& element)
    {
        if (sized(count, values, element.width))
            each(element, values);
    }
    template <class C>
    void items(const char* name, C& items, size_t n)
    {
        if constexpr (!std::is_const_v<C>) {
            if (!self().admits(name, n, leastBits<ItemOf<C>>()))
                return;
            items.resize(n);
        }
        parts(items);
    }
    template <class... B>
    void bits(const Field& f, B&... flags)
    {
        uint64_t word = 0;
        unsigned bit = 0;
        ((word |= uint64_t(flags ? 1 : 0) << bit++), ...);
        self().field(f, word);
        if constexpr (!(std::is_const_v<B> || ...)) {
            bit = 0;
            ((flags = ((word >> bit++) & 1) != 0), ...);
        }
    }

    // A visitor that reads nothing admits every count.
    bool admits(const char*, uint64_t, size_t) { return true; }

    // The fewest bits a part takes: every list in it empty.
    template <class T>
    static size_t leastBits();

private:
    Self& self() { return static_cast<Self&>(*this); }

    template <class C>
    bool sized(const Field& count, C& items, size_t leastBitsEach)
    {
        if constexpr (std::is_const_v<C>) {
            const uint64_t n = items.size();
            self().field(count, n);
            return true;
        } else {
            uint64_t n = items.size();
            self().field(count, n);
            if (!self().admits(count.name, n, leastBitsEach))
                return false;
            items.resize(size_t(n));
            return true;
        }
    }
};

// Counts the bits a part takes.
template <class Layout = Members>
class Sizer : public Walker<Sizer<Layout>, Layout> {
public:
    template <class T>
    void field(const Field& f, const T&)
    {
        size += f.width;
    }
    size_t size = 0;
};

template <class Self, class Layout>
template <class T>
size_t Walker<Self, Layout>::leastBits()
{
    static const size_t least = [] {
        Sizer<Layout> sizer;
        const T empty{};
        Layout::describe(sizer, empty);
        return sizer.size;
    }();
    return least;
}

// Writes fields as the encoding keeps them: bit-packed into a writer over a zeroed record, or as
// words appended to a record of bytes.
template <Encoding E, class Layout = Members>
class Writer : public Walker<Writer<E, Layout>, Layout> {
public:
    explicit Writer(BitWriter& out) requires(E == Encoding::Bits) : bits_(&out) {}
    explicit Writer(std::vector<uint8_t>& out) requires(E == Encoding::Words) : words_(&out) {}

    template <class T>
    void field(const Field& f, const T& value)
    {
        const uint64_t word = wordOf(value) >> f.shift;
        if constexpr (E == Encoding::Bits)
            bits_->write(uint32_t(word), f.width);
        else
            for (unsigned i = 0; i < f.width / 8; ++i)
                words_->push_back(uint8_t(word >> (8 * i)));
    }

private:
    BitWriter* bits_ = nullptr;
    std::vector<uint8_t>* words_ = nullptr;
};

// Reads fields as the encoding keeps them. A reader that checks refuses a value its field does
// not take; the first fault stops it, with why. A reader of words also refuses a count of more
// items than the bytes left hold. Each field read may be placed, counted from `base` bits.
template <Encoding E, class Layout = Members>
class Reader : public Walker<Reader<E, Layout>, Layout> {
public:
    // Bits from a reader of the caller.
    explicit Reader(BitReader& in, bool checks = false) requires(E == Encoding::Bits) : bits_(&in), checks_(checks)
    {
    }
    // `size` bytes from `bytes`.
    Reader(const uint8_t* bytes, size_t size, bool checks = false, size_t base = 0, Places* places = nullptr)
        : bytes_(bytes), size_(size), base_(base), places_(places), checks_(checks)
    {
        if constexpr (E == Encoding::Bits) {
            own_ = BitReader(bytes, size);
            bits_ = &own_;
        }
    }

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    template <class T>
    void field(const Field& f, T& value)
    {
        uint64_t word = 0;
        if (!take(f, word))
            return;
        value = f.shift == 0 ? valueOf<T>(word) : valueOf<T>(wordOf(value) | word << f.shift);
    }
    bool admits(const char* name, uint64_t n, size_t leastBits)
    {
        if (failed())
            return false;
        if constexpr (E == Encoding::Words) {
            if (leastBits && n > (size_ - at_ / 8) / (leastBits / 8)) {
                why_ = "it counts more than it holds (" + std::string(name) + ")";
                return false;
            }
        }
        return true;
    }

    bool failed() const { return !why_.empty() || (bits_ && bits_->failed()); }
    bool atEnd() const { return at_ == size_ * 8; }
    const std::string& why() const { return why_; }

private:
    // The field's word, when the record holds it and (checked) the field takes it.
    bool take(const Field& f, uint64_t& word)
    {
        if (failed())
            return false;
        if constexpr (E == Encoding::Bits) {
            word = bits_->read(f.width);
            if (bits_->failed())
                return false;
        } else {
            if (f.width / 8 > size_ - at_ / 8) {
                why_ = "it ends inside its fields (" + std::string(f.name) + ")";
                return false;
            }
            for (unsigned i = 0; i < f.width / 8; ++i)
                word |= uint64_t(bytes_[at_ / 8 + i]) << (8 * i);
        }
        if (places_)
            places_->add(f, base_ + at_);
        at_ += f.width;
        if (checks_ && !f.accepts(word)) {
            why_ = f.faultOf(word) + " (" + f.name + ")";
            return false;
        }
        return true;
    }

    BitReader own_;
    BitReader* bits_ = nullptr;
    const uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    size_t base_ = 0;
    Places* places_ = nullptr;
    bool checks_ = false;
    size_t at_ = 0;
    std::string why_;
};

// Finds the first field whose value the game never writes into it, and the first whose value has
// bits past its width.
template <class Layout = Members>
class Checker : public Walker<Checker<Layout>, Layout> {
public:
    template <class T>
    void field(const Field& f, const T& value)
    {
        const uint64_t word = wordOf(value) >> f.shift;
        const uint64_t bits = f.width >= 64 ? word : word & ((uint64_t(1) << f.width) - 1);
        if (fault.empty() && !f.accepts(bits))
            fault = std::string(f.name) + " " + std::to_string(bits);
        if (overflow.empty() && bits != word)
            overflow = std::string(f.name) + " " + std::to_string(word);
    }
    std::string fault;
    std::string overflow;
};

// Places every field of a record in memory.
template <class Layout = Members>
class Placer : public Walker<Placer<Layout>, Layout> {
public:
    template <class T>
    void field(const Field& f, const T&)
    {
        places_.add(f, next);
        next += f.width;
    }
    const std::vector<Placed>& placed() const { return places_.placed; }
    size_t next = 0;

private:
    Places places_;
};

// Hands every field of a record with its count (as Placed::index) and its value as a word to
// `visit(field, index, word)`, which may change the word; the value takes it back.
template <class Visit, class Layout = Members>
class Visitor : public Walker<Visitor<Visit, Layout>, Layout> {
public:
    explicit Visitor(Visit visit) : visit_(visit) {}
    template <class T>
    void field(const Field& f, T& value)
    {
        uint64_t word = wordOf(value);
        const unsigned index = seen_[f.name]++;
        visit_(f, index, word);
        if constexpr (!std::is_const_v<T>)
            if (word != wordOf(value))
                value = valueOf<T>(word);
    }

private:
    Visit visit_;
    std::map<std::string, unsigned> seen_;
};

// The record of `size` bytes holding `record`, or empty when its fields do not fit.
template <class R>
std::vector<uint8_t> write(const R& record, size_t size)
{
    RecordWriter out(size);
    Writer<Encoding::Bits> writer(out.bits());
    writer.part(record);
    return out.finish();
}

// Reads a record of `size` bytes from the first of `available` bytes into `record` (its
// containers sized beforehand); false when fewer bytes are there or the fields run past the end.
template <class R>
bool read(const uint8_t* bytes, size_t available, size_t size, R& record)
{
    if (available < size)
        return false;
    Reader<Encoding::Bits> in(bytes, size);
    in.part(record);
    return !in.failed();
}

// The first field of `record` holding a value the game never writes there, as its name and the
// value; empty when there is none.
template <class R>
std::string fault(const R& record)
{
    Checker check;
    check.part(record);
    return check.fault;
}

// The first field of `record` whose value does not fit its width (a value kept in two fields
// counts in the first only up to its width); empty when every value fits.
template <class R>
std::string overflow(const R& record)
{
    Checker check;
    check.part(record);
    return check.overflow;
}

// Every field of `record` at its first bit, in the order they are written.
template <class Layout = Members, class R>
std::vector<Placed> layout(const R& record)
{
    Placer<Layout> placer;
    placer.part(record);
    return placer.placed();
}

// Every field of `record` handed to `visit(field, index, word)` in the order they are written.
template <class Layout = Members, class R, class Visit>
void visit(R& record, Visit visit)
{
    Visitor<Visit, Layout> visitor(visit);
    visitor.part(record);
}

}  // namespace BitRecord
