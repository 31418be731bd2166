/*
 * Implements ReplyParserHost for parser tests: each call appends its argument to a list or bumps a
 * counter, so a test can read back what the parser did and in what order. onLive and onMemo run
 * before their record is stored, and onPump runs after the count rises, so a test can act partway
 * through a parse.
 */
#pragma once

#include "monitor/ReplyParser.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// Records everything the parser writes, in order.
class FakeReplyHost : public ReplyParserHost {
public:
    QStringList statusHistory; // every write of the settings window's status line
    QStringList memo;
    QStringList energyPanel; // every caption written
    QStringList alwaysLog;
    QStringList traceLog_;
    int pumps = 0;
    int refreshes = 0;
    // Each decode request keeps the reply kind together with the raw string it came with.
    std::vector<std::pair<LiveStatusReply, QString>> live;
    std::function<void()> onPump;
    std::function<void(LiveStatusReply)> onLive;
    std::function<void(const QString&)> onMemo;

    void setSettingsStatus(const QString& text) override { statusHistory << text; }
    void addMemoLine(const QString& line) override {
        if (onMemo)
            onMemo(line);
        memo << line;
    }
    void setEnergyCollection(const QString& text) override { energyPanel << text; }
    void writeLog(const QString& line) override { alwaysLog << line; }
    void traceLog(const QString& line) override { traceLog_ << line; }
    void processMessages() override {
        ++pumps;
        if (onPump)
            onPump();
    }
    void decodeLiveStatus(LiveStatusReply reply, const QString& ReturnStr) override {
        if (onLive)
            onLive(reply);
        live.emplace_back(reply, ReturnStr);
    }
    void updateMainPanels() override { ++refreshes; }
};
