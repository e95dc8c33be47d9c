#pragma once
// The LZSS scheme of packed ".fs" blocks: a 4,096-byte window that starts as spaces with the write position at
// 4,078, matches of 3 to 18 bytes, one flag byte (lowest bit first, 1 = literal) for every eight items.

#include <cstdint>

class LZSSClass {
public:
    static constexpr int WINDOW_SIZE = 4096;
    static constexpr int MAX_MATCH = 18;
    static constexpr int THRESHOLD = 2;
    static constexpr int WINDOW_START = WINDOW_SIZE - MAX_MATCH;

    LZSSClass();
    virtual ~LZSSClass();

    // Unpacks packed_length bytes into destination and returns the number of bytes produced. Never writes
    // more than destination_size bytes: input that would produce more returns -1 (damaged data). An item cut
    // off by the end of the input ends the output, as it always did.
    int Decode(uint8_t* destination, int destination_size, const uint8_t* packed, int packed_length);

private:
    uint8_t text_buf[WINDOW_SIZE + MAX_MATCH - 1];
};
