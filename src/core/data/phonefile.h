#pragma once

#include <QString>

class SqliteConnection;

// Makes new address book files: the PhoneList table whose name index serves the window's order.
namespace PhoneFile {

// Creates an empty address book readable by its owner only, and its folder, owner-only too, when that is
// missing; a folder that was there keeps its modes. Refuses to touch a file that exists. Throws StoreError.
void create(const QString &path);

}
