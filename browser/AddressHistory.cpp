/*
 * Keeps the address box's list and the history table in step, with the last address in the
 * settings.
 */
#include "AddressHistory.h"

#include "BookmarkCollection.h"
#include "IniFile.h"
#include "RecordTable.h"
#include "StorageNames.h"

#include <QComboBox>

namespace AddressHistory {

void FillAddressList(QComboBox& addressBox, RecordTable& database, const IniFile& settings)
{
    const QStringList addresses = BookmarkCollection(database).HistoryAddresses();
    for (auto it = addresses.crbegin(); it != addresses.crend(); ++it)
        addressBox.addItem(*it);
    // Set after the items, because adding the first item to an empty box can change its text.
    addressBox.setEditText(settings.Read(Settings::LastBrowserAddress));
}

void RecordAddress(QComboBox& addressBox, RecordTable& database, const IniFile& settings)
{
    const QString address = addressBox.currentText();
    BookmarkCollection history(database);
    // False leaves the list and the table as they are.
    if (history.RecordHistoryAddress(address)) {
        // Adding an entry may change the box's text; the address typed stays on show.
        addressBox.addItem(address);
        if (addressBox.count() > ListLimit) {
            // The text is read before the item goes, since the table entry is deleted by its
            // address.
            const QString oldest = addressBox.itemText(0);
            addressBox.removeItem(0);
            history.ForgetHistoryAddress(oldest);
        }
        addressBox.setEditText(address);
    }
    settings.Write(Settings::LastBrowserAddress, address);
}

} // namespace AddressHistory
