// Parameter look-ups by name go through an index: random adds, replacements, removals, copies and reloads
// must find exactly what a plain search of the list finds.

#include "entities/Entity.h"
#include "support/EntityParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// The first position holding `name`, searched the plain way.
int PlainIndex(Entity& e, const char* name)
{
    for (int i = 0; i < e.GetParameterCount(); i++)
        if (e.GetParameter(i)->name && std::strcmp(e.GetParameter(i)->name, name) == 0) return i;
    return -1;
}

TEST(EntityParameterIndexTest, LookUpsMatchAPlainSearchThroughRandomEdits)
{
    std::mt19937 random(20261219);
    Entity e, other;
    for (int step = 0; step < 4000; step++) {
        const std::string name = "p" + std::to_string(random() % 40);
        switch (random() % 6) {
            case 0:
            case 1:
            case 2: {
                EntityParameter par = bh_test::MakeParameter(name.c_str(), float(step));
                e.AddParameter(par, nullptr);
                break;
            }
            case 3:
                e.RemoveParameter(int(random() % uint32_t(e.GetParameterCount() + 1)));
                break;
            case 4:
                if (random() % 8 == 0) {
                    other = e;
                    e = other;
                }
                break;
            default:
                e.AddParameterConstant(name.c_str(), "value");
                break;
        }
        for (int k = 0; k < 40; k++) {
            const std::string probe = "p" + std::to_string(k);
            ASSERT_EQ(e.GetParameterIndex(probe.c_str()), PlainIndex(e, probe.c_str())) << "step " << step;
        }
    }
    EXPECT_EQ(e.GetParameterIndex(nullptr), -1);
}

TEST(EntityParameterIndexTest, ACopyFindsItsOwnParametersNotThoseOfTheEntityItReplaced)
{
    Entity a, b;
    for (const char* n : {"x", "y"}) {
        EntityParameter par = bh_test::MakeParameter(n, 1.0f);
        a.AddParameter(par, nullptr);
    }
    for (const char* n : {"u", "v"}) {
        EntityParameter par = bh_test::MakeParameter(n, 2.0f);
        b.AddParameter(par, nullptr);
    }
    ASSERT_EQ(a.GetParameterIndex("y"), 1);
    a = b;  // the same count of parameters under other names
    EXPECT_EQ(a.GetParameterIndex("y"), -1);
    EXPECT_EQ(a.GetParameterIndex("v"), 1);
}

}  // namespace
