#pragma once

// Brings a list model's rows to a new list in place, matching rows by a key: rows whose key is gone are
// removed, new keys are inserted, rows that moved are moved, and a kept row whose content changed gets
// one dataChanged. A view's delegates, focus and scroll position thus stay with their row's key.

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

struct RowNotifier
{
    std::function<void()> beginReset, endReset;
    std::function<void(int first, int last)> beginRemove;
    std::function<void()> endRemove;
    std::function<void(int first, int last)> beginInsert;
    std::function<void()> endInsert;
    std::function<void(int from, int to)> beginMove; // one row from `from` to stand at `to` (to < from)
    std::function<void()> endMove;
    std::function<void(int row)> changed;
};

// Returns what is left over: the new rows equal to the kept ones and the old content of changed rows,
// for the caller to free where it costs nothing (a list of thousands of rows takes milliseconds).
template<typename Row, typename KeyOf>
std::vector<Row> syncKeyedRows(std::vector<Row> &rows, std::vector<Row> next, KeyOf keyOf,
                               const RowNotifier &notify)
{
    using Key = std::decay_t<decltype(keyOf(next.front()))>;
    if (rows.empty() || next.empty()) {
        if (rows.empty() && next.empty())
            return next;
        notify.beginReset();
        std::swap(rows, next);
        notify.endReset();
        return next;
    }

    // The usual case, the same keys in the same order: only the rows that changed are touched.
    if (rows.size() == next.size() &&
        std::equal(rows.begin(), rows.end(), next.begin(),
                   [&](const Row &a, const Row &b) { return keyOf(a) == keyOf(b); })) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!(rows[i] == next[i])) {
                std::swap(rows[i], next[i]);
                notify.changed(int(i));
            }
        }
        return next;
    }

    // 1. Rows whose key is not in the new list go, in runs from the end.
    std::unordered_set<Key> nextKeys;
    nextKeys.reserve(next.size());
    for (const Row &r : next)
        nextKeys.insert(keyOf(r));
    for (int i = int(rows.size()) - 1; i >= 0;) {
        if (nextKeys.count(keyOf(rows[size_t(i)]))) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextKeys.count(keyOf(rows[size_t(first - 1)])))
            --first;
        notify.beginRemove(first, i);
        rows.erase(rows.begin() + first, rows.begin() + i + 1);
        notify.endRemove();
        i = first - 1;
    }

    // 2. Walk the new list: keep, move up or insert each row at its place.
    std::unordered_set<Key> present;
    present.reserve(rows.size());
    for (const Row &r : rows)
        present.insert(keyOf(r));
    for (size_t i = 0; i < next.size(); ++i) {
        const Key key = keyOf(next[i]);
        if (i < rows.size() && keyOf(rows[i]) == key) {
            if (!(rows[i] == next[i])) {
                std::swap(rows[i], next[i]);
                notify.changed(int(i));
            }
            continue;
        }
        if (present.count(key)) {
            size_t j = i + 1;
            while (j < rows.size() && keyOf(rows[j]) != key)
                ++j;
            if (j < rows.size()) {
                notify.beginMove(int(j), int(i));
                std::rotate(rows.begin() + i, rows.begin() + j, rows.begin() + j + 1);
                notify.endMove();
                if (!(rows[i] == next[i])) {
                    std::swap(rows[i], next[i]);
                    notify.changed(int(i));
                }
                continue;
            }
        }
        // A run of keys that the model does not have yet goes in at once.
        size_t end = i + 1;
        while (end < next.size() && !present.count(keyOf(next[end])))
            ++end;
        notify.beginInsert(int(i), int(end - 1));
        rows.insert(rows.begin() + i, std::make_move_iterator(next.begin() + i),
                    std::make_move_iterator(next.begin() + end));
        notify.endInsert();
        i = end - 1;
    }

    // 3. Left-overs (only when the old list held a key twice).
    if (rows.size() > next.size()) {
        notify.beginRemove(int(next.size()), int(rows.size()) - 1);
        rows.erase(rows.begin() + qsizetype(next.size()), rows.end());
        notify.endRemove();
    }
    return next;
}

// The notifier of a QAbstractListModel subclass; call it from inside the model, which may use the
// protected begin/end functions.
#define LV_ROW_NOTIFIER(model)                                                                             \
    RowNotifier                                                                                            \
    {                                                                                                      \
        [&] { (model).beginResetModel(); }, [&] { (model).endResetModel(); },                              \
            [&](int f, int l) { (model).beginRemoveRows({}, f, l); }, [&] { (model).endRemoveRows(); },    \
            [&](int f, int l) { (model).beginInsertRows({}, f, l); }, [&] { (model).endInsertRows(); },    \
            [&](int from, int to) { (model).beginMoveRows({}, from, from, {}, to); },                      \
            [&] { (model).endMoveRows(); },                                                                \
            [&](int r) { Q_EMIT(model).dataChanged((model).index(r), (model).index(r)); }                  \
    }
