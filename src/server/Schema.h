#ifndef MEADOW_SERVER_SCHEMA_H
#define MEADOW_SERVER_SCHEMA_H

#include <string>
#include <vector>

// The store's one schema, as numbered migrations in SQL that SQLite and PostgreSQL both take. A
// store records the last one it applied (schema_version); opening it applies the rest in order,
// each in a transaction with its new version. Never edit a migration that has shipped: add one.
namespace schema {

struct Migration {
    int version;
    std::vector<std::string> statements;
};

const std::vector<Migration> &migrations();
int latestVersion();

}  // namespace schema

#endif
