/*
 * Pins down how a text table numbers its entries, which one wins when ids repeat, and that texts
 * are copied in whole but copied out cut to fit.
 */
#include "ui/text_table.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(TextTable, LookupFindsFirstOfEqualIdsAndFillsBoundedBuffer)
{
    qvTextTable table;
    EXPECT_EQ(table.add(7, "first"), 1);
    EXPECT_EQ(table.add(9, nullptr), 2);
    EXPECT_EQ(table.add(7, "second"), 3);
    EXPECT_STREQ(table.findText(7), "first");
    EXPECT_STREQ(table.findText(9), "");

    char buffer[qvTextTable::kLookupBufferSize];
    // Known earlier content shows that a failed lookup rewrites the buffer.
    std::strcpy(buffer, "stale");
    EXPECT_EQ(table.lookup(8, buffer), nullptr);
    EXPECT_STREQ(buffer, "");

    std::string longText(300, 'x');
    table.add(11, longText.c_str());
    const char* kept = table.lookup(11, buffer);
    EXPECT_EQ(std::strlen(kept), 300u);  // the table keeps the whole text
    // The 300 characters are cut to 159 plus the terminator.
    EXPECT_EQ(std::strlen(buffer), 159u);
}

TEST(TextTable, KeepsItsOwnCopy)
{
    qvTextTable table;
    char text[] = "Render";
    table.addText(3, text);
    text[0] = 'X';
    EXPECT_STREQ(table.findText(3), "Render");
}
