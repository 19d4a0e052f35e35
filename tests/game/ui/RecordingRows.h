// Rows for the list tests that write what is done to them into one log, and a collection of them.
#pragma once
#include "game/ui/ListItem.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ToolkitTest {

using Log = std::vector<std::string>;

// Logs "add i", "layout i", "visible i 0|1", "activate i", "remove i (selected s, hovered h)";
// activate also runs the row callback it was given, like the game's render-layer rows.
class RecordingRow : public ListItem {
public:
    RecordingRow(int index, float width, float height, Log& log) : index(index), log(log)
    {
        w = width;
        h = height;
    }
    void setVisibleFlag(bool flag) override
    {
        visible = flag;
        note("visible " + std::to_string(index) + (flag ? " 1" : " 0"));
    }
    void activate() override
    {
        ++activations;
        note("activate " + std::to_string(index));
        if (const RowCallback run = callback)
            run(this);
    }
    void addToRenderLayer(uint8_t, ArmySpriteProvider*, RowCallback rowCallback) override
    {
        callback = std::move(rowCallback);
        note("add " + std::to_string(index));
    }
    void addToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D>, ArmySpriteProvider*, RowCallback rowCallback) override
    {
        callback = std::move(rowCallback);
        note("add " + std::to_string(index));
    }
    void removeFromRenderLayer(uint8_t) override { noteRemove(); }
    void removeFromGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D>) override { noteRemove(); }
    void layout() override { note("layout " + std::to_string(index)); }

    int index;
    int activations = 0;
    RowCallback callback;
    bool quiet = false;

private:
    void note(const std::string& line)
    {
        if (!quiet)
            log.push_back(line);
    }
    void noteRemove()
    {
        note("remove " + std::to_string(index) + " (selected " + std::to_string(selected) + ", hovered " +
             std::to_string(hovered) + ")");
    }
    Log& log;
};

class Rows : public IListItemCollection {
public:
    Rows(int count, float width, float height)
    {
        for (int i = 0; i < count; ++i)
            rows.push_back(std::make_unique<RecordingRow>(i, width, height, log));
    }
    std::vector<ListItem*>& items() override
    {
        pointers.clear();
        for (const auto& row : rows)
            pointers.push_back(row.get());
        return pointers;
    }
    RecordingRow& operator[](size_t i) { return *rows[i]; }
    int activations() const
    {
        int n = 0;
        for (const auto& row : rows)
            n += row->activations;
        return n;
    }
    Log take() { return std::exchange(log, {}); }

    Log log;
    std::vector<std::unique_ptr<RecordingRow>> rows;

private:
    std::vector<ListItem*> pointers;
};

}  // namespace ToolkitTest
