// Bit-packed saved records described once: a record's field table drives its writer, its reader, its fault check and its layout.
#pragma once
#include "game/framework/Serializable.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace BitRecord {

// One field of a record: its name, its width in bits, the values the game writes into it (null:
// every value of the width), and which bits of the value it holds (from bit `shift` up; a value
// may be kept in two fields, its low bits in one and its high bits in another).
struct Field {
    const char* name;
    unsigned width;
    bool (*valid)(uint32_t word) = nullptr;
    unsigned shift = 0;

    bool accepts(uint32_t word) const { return !valid || valid(word); }
};

// Validity rules for Field::valid.
template <uint32_t Most>
bool upTo(uint32_t word)
{
    return word <= Most;
}
template <uint32_t Most, uint32_t Also>
bool upToOr(uint32_t word)
{
    return word <= Most || word == Also;
}

// A float kept as its 32-bit pattern: a number from Low to High.
template <int Low, int High>
bool floatWithin(uint32_t word)
{
    const float value = std::bit_cast<float>(word);
    return std::isfinite(value) && value >= float(Low) && value <= float(High);
}

// A record is a struct of values with a static `describe(v, record)` that hands its fields, in
// the order they are written, to a visitor:
//   v.field(field, value)   one value (an integer, a flag, or a float kept as its 32-bit pattern);
//   v.each(field, values)   every value of a fixed array or of a vector as sized beforehand;
//   v.parts(parts)          every part (a struct with a `describe` of its own) of a fixed array
//                           or of a vector as sized beforehand.
// A reader fills containers as they are sized: the caller sizes them from what it knows (the
// registry's players, the cities a player owns).

template <class T>
uint32_t wordOf(const T& value)
{
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<uint32_t>(value);
    else if constexpr (std::is_same_v<T, bool>)
        return value ? 1u : 0u;
    else
        return uint32_t(value);
}

template <class T>
T valueOf(uint32_t word)
{
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(word);
    else if constexpr (std::is_same_v<T, bool>)
        return word != 0;
    else
        return T(word);
}

template <class P>
void describePart(auto& v, P& part)
{
    std::remove_const_t<P>::describe(v, part);
}

// The walk shared by every visitor: containers and parts taken apart into fields.
template <class Self>
class Walker {
public:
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
            describePart(self(), p);
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class Writer : public Walker<Writer> {
public:
    explicit Writer(size_t size) : out_(size) {}
    template <class T>
    void field(const Field& f, const T& value)
    {
        out_.write(wordOf(value) >> f.shift, f.width);
    }
    std::vector<uint8_t> finish() { return out_.finish(); }

private:
    RecordWriter out_;
};

class Reader : public Walker<Reader> {
public:
    Reader(const uint8_t* bytes, size_t size) : in_(bytes, size) {}
    template <class T>
    void field(const Field& f, T& value)
    {
        const uint32_t word = in_.read(f.width);
        value = f.shift == 0 ? valueOf<T>(word) : valueOf<T>(wordOf(value) | word << f.shift);
    }
    bool failed() const { return in_.failed(); }

private:
    BitReader in_;
};

// Finds the first field whose value the game never writes into it, and the first whose value has
// bits past its width.
class Checker : public Walker<Checker> {
public:
    template <class T>
    void field(const Field& f, const T& value)
    {
        const uint32_t word = wordOf(value) >> f.shift;
        const uint32_t bits = f.width >= 32 ? word : word & ((1u << f.width) - 1);
        if (fault.empty() && !f.accepts(bits))
            fault = std::string(f.name) + " " + std::to_string(bits);
        if (overflow.empty() && bits != word)
            overflow = std::string(f.name) + " " + std::to_string(word);
    }
    std::string fault;
    std::string overflow;
};

// A field at its place in a record: its first bit.
struct Placed {
    Field field;
    size_t from;
};

class Placer : public Walker<Placer> {
public:
    template <class T>
    void field(const Field& f, const T&)
    {
        placed.push_back({f, bits});
        bits += f.width;
    }
    std::vector<Placed> placed;
    size_t bits = 0;
};

// The record of `size` bytes holding `record`, or empty when its fields do not fit.
template <class R>
std::vector<uint8_t> write(const R& record, size_t size)
{
    Writer out(size);
    describePart(out, record);
    return out.finish();
}

// Reads a record of `size` bytes from the first of `available` bytes into `record` (its
// containers sized beforehand); false when fewer bytes are there or the fields run past the end.
template <class R>
bool read(const uint8_t* bytes, size_t available, size_t size, R& record)
{
    if (available < size)
        return false;
    Reader in(bytes, size);
    describePart(in, record);
    return !in.failed();
}

// The first field of `record` holding a value the game never writes there, as its name and the
// value; empty when there is none.
template <class R>
std::string fault(const R& record)
{
    Checker check;
    describePart(check, record);
    return check.fault;
}

// The first field of `record` whose value does not fit its width (a value kept in two fields
// counts in the first only up to its width); empty when every value fits.
template <class R>
std::string overflow(const R& record)
{
    Checker check;
    describePart(check, record);
    return check.overflow;
}

// Every field of `record` at its first bit, in the order they are written.
template <class R>
Placer layout(const R& record)
{
    Placer placer;
    describePart(placer, record);
    return placer;
}

}  // namespace BitRecord
