// The token hash that filters are filed under and URLs looked up by,
// against its definition.
#include "adblock/hashing.h"

#include <QtTest/QtTest>

#include <cstdint>
#include <random>
#include <string>

class TestHashing : public QObject
{
    Q_OBJECT

private slots:
    void tokenHashKeepsItsValues();
};

void TestHashing::tokenHashKeepsItsValues()
{
    // Filters are filed under these hashes and URLs looked up by them: the
    // values themselves must not change. Computed here byte by byte from
    // their definition: the token's first 8 bytes (fewer when it is
    // shorter), as one word, times an odd constant.
    const auto first_word = [](const std::string &text) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < 8 && i < text.size(); ++i)
            word |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
        return word;
    };
    std::mt19937 random(7);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789%";
    for (std::size_t length = 1; length <= 40; ++length) {
        for (int round = 0; round < 20; ++round) {
            std::string token(length, ' ');
            for (char &c : token)
                c = letters[random() % letters.size()];
            const std::uint64_t hash = first_word(token) * 0x9e3779b97f4a7c15ull;
            const std::uint32_t expected = static_cast<std::uint32_t>(hash >> 32) | 1u;
            QCOMPARE(adblock::token_hash(token), expected);
            // Upper case hashes as lower case.
            std::string upper = token;
            for (char &c : upper)
                c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            QCOMPARE(adblock::token_hash(upper), expected);
            // In place, followed by other bytes than zeros.
            const std::string in_text = token + "/xyzxyzxyzxyzxyzxyzxyz";
            QCOMPARE(adblock::token_hash_at(in_text.data(), length), expected);
        }
    }
}

QTEST_GUILESS_MAIN(TestHashing)
#include "tst_hashing.moc"
