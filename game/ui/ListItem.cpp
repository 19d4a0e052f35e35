// List rows.
#include "game/ui/ListItem.h"

// Empty defaults for rows that draw nothing in groups, plus selecting and hit testing.
void ListItem::addToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D>, ArmySpriteProvider*, RowCallback) {}

void ListItem::removeFromGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D>) {}

void ListItem::placeCentred(float, float) {}

void ListItem::setSelected(bool flag)
{
    selected = flag;
    // The flag is written first because activate may delete the row.
    if (flag)
        activate();
}

bool ListItem::containsPoint(float px, float py) const
{
    return x <= px && px <= x + w && y <= py && py <= y + h;
}
