/*
 * Builds a JSON document in memory and writes it to the file that startBenchSim hands to the sim.
 * A benchmark calls writeSeed, which gets its bytes from makeSeed, before it starts the sim on the
 * same path. The content depends on the board count alone, so equal counts give identical seeds.
 */
#pragma once

// The seed of the benchmarks that run lumivoke-sim: one account, "bench" / "bench-password", with
// `boards` online and offline boards of three relays each, and the unbound local board.
#include <boost/json.hpp>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

inline QByteArray makeSeed(int boards)
{
    boost::json::array list;
    // Ids start at 1; a count of zero or less leaves the account with an empty list.
    for (int b = 1; b <= boards; ++b) {
        boost::json::object board;
        board["id"] = b;
        board["key"] = "board-key-" + std::to_string(b);
        board["chip"] = std::to_string(1000000 + b);
        // Adding 10 keeps both computed parts at two digits, 10 to 99: board 250 ends in 12:80.
        board["mac"] = "AA:00:00:00:" + std::to_string(10 + b / 100 % 90) + ":" + std::to_string(10 + b % 90);
        board["name"] = "چراغ پذیرایی شماره " + std::to_string(b);
        board["description"] = "برد رله طبقه دوم";
        // Every third board is offline: 3, 6, 9 and so on.
        board["online"] = b % 3 != 0;
        boost::json::array relays;
        for (int r = 1; r <= 3; ++r) {
            boost::json::object relay;
            // Relay numbers stay below 10, so ids never clash between boards: board 12 has 121 to
            // 123.
            relay["id"] = b * 10 + r;
            relay["key"] = "relay-key-" + std::to_string(b * 10 + r);
            relay["description"] = "کلید شماره " + std::to_string(r);
            relays.push_back(std::move(relay));
        }
        board["relays"] = std::move(relays);
        list.push_back(std::move(board));
    }
    boost::json::object account;
    account["username"] = "bench";
    account["password"] = "bench-password";
    account["email"] = "bench@example.com";
    account["mobile"] = "09120000000";
    account["boards"] = std::move(list);
    boost::json::object localBoard;
    localBoard["id"] = 9999999;
    localBoard["key"] = "local";
    localBoard["chip"] = "1";
    localBoard["mac"] = "AA:AA:AA:AA:AA:AA";
    localBoard["name"] = "local";
    boost::json::array localRelays;
    for (int r = 1; r <= 3; ++r) {
        boost::json::object relay;
        // Gives 99999991 to 99999993, apart from the account's relay ids while there are fewer
        // than 9999999 boards.
        relay["id"] = 99999990 + r;
        relay["key"] = "local-" + std::to_string(r);
        relay["description"] = "r";
        localRelays.push_back(std::move(relay));
    }
    localBoard["relays"] = std::move(localRelays);
    boost::json::object seed;
    seed["accounts"] = boost::json::array{std::move(account)};
    seed["localBoard"] = std::move(localBoard);
    return QByteArray::fromStdString(boost::json::serialize(seed));
}

// Writes the seed of `boards` boards to `path`; false when it cannot.
inline bool writeSeed(const QString &path, int boards)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(makeSeed(boards)) >= 0;
}
