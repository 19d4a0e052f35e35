// The interface of the record kept beside each save slot ("slotN.ai"), which the AI fills and the saves keep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a layer above keeps beside each save slot ("slotN.ai"): the state that the next rounds
// depend on and the slot's fixed format cannot hold. The record names the image it was written
// with.
class SlotSideRecord {
public:
    virtual ~SlotSideRecord() = default;
    // The record of the campaign as it stands, for the slot image being saved with it.
    virtual std::vector<uint8_t> capture(const std::vector<uint8_t>& image) = 0;
    // Whether a record was written with this image.
    virtual bool belongsTo(const std::vector<uint8_t>& record, const std::vector<uint8_t>& image) const = 0;
    // A record written with `from` bound to `to`, an image of the same campaign; empty when the
    // record is not `from`'s.
    virtual std::vector<uint8_t> rebind(const std::vector<uint8_t>& record, const std::vector<uint8_t>& from,
                                        const std::vector<uint8_t>& to) const = 0;
    // A load begins, before anything of the campaign is read.
    virtual void beginLoad() = 0;
    // The load is done: the record read beside the slot (empty when there is none) is put back
    // over the campaign loaded from the image; when it is missing or does not fit, what the load
    // itself changed of that state is undone. False, with the reason, when a record was left
    // aside.
    virtual bool finishLoad(const std::vector<uint8_t>& record, const std::vector<uint8_t>& image,
                            std::string& why) = 0;
};
