<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AddUpdate</name>
    <message>
        <source>Record is not updatable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First and last name must have a value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commit Changes?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commit Changes before Closing?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Backup</name>
    <message>
        <source>Cannot create %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot move %1 aside; nothing was restored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 already exists; it was left as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 stayed locked by another program for %2 seconds; no backup was made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The copy of %1 failed its integrity check (%2); no backup was made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot name the backup %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it failed its integrity check (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a whole address book: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is being changed by another program (is the window saving?); nothing was restored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot make the folder %1; nothing was restored.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ByteSource</name>
    <message>
        <source>Cannot read %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds more than %2 MB; nothing was added.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>%1 needs a value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Counted</name>
    <message>
        <source>1 person</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n people</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CsvReader</name>
    <message>
        <source>%1 fields where the header has %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the row has no last or first name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CsvSyntax</name>
    <message>
        <source>text follows a closing quote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the row is longer than 16 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a quoted field is not closed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeletePerson</name>
    <message>
        <source>Cannot delete. No items selected on outline control.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record is not updatable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete this person?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete person</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Exporter</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a symbolic link; nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is the address book being exported; nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a folder; nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 already exists; it was left as it is (--force replaces it).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImportReport</name>
    <message>
        <source>Read %1 from %2: added %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, %1 already there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, skipped %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  skipped at line %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>  and %n more skipped</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>  line %1 left out, the rest of its card kept: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>  and %n more lines left out</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Kept 1 detail that has no column of its own in Notes, under &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Kept %n details that have no column of their own in Notes, under &quot;%1&quot;.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Columns with no place in the address book, kept in Notes: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 line was not UTF-8 and read as Windows-1252 (the first at line %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n lines were not UTF-8 and read as Windows-1252 (the first at line %1).</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Importer</name>
    <message>
        <source>%1 is an SQLite database, not a contact file; nothing was added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a text file in UTF-8 or Windows-1252; nothing was added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a vCard file, not a CSV table; nothing was added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 looks like a CSV table, not a vCard file; nothing was added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read standard input: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a regular file; nothing was added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>standard input</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NameIndex</name>
    <message>
        <source>  ******   End of table.  Press Add to add names.  ******    </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Navigator</name>
    <message>
        <source>The changes could not be saved: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NavigatorBar</name>
    <message>
        <source>First record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last record</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Phone</name>
    <message>
        <source>Quellory keeps the people you know in one small address book: their names, a home and a work address with a telephone number each, and notes of your own. Pick a name in the index on the left or step through everyone with the bar under the pages, type over what you see and press Update to keep it. Questions and ideas are welcome at</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address book could not be read: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address book could not be read: there is not enough memory for it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t open database.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exiting....</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your changes could not be saved, so the window stays open: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to quit?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Quellory V2.0</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PhoneFile</name>
    <message>
        <source>%1 already exists; it was left as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PhoneLayout</name>
    <message>
        <source>%1 page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page tabs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home and Work page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record navigator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Work</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>City:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Country:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zip Code:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Work address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home city</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Work city</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home state</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Work state</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home country</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Work country</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home zip code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Work zip code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Work phone</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuelloryDb</name>
    <message>
        <source>usage: quellory-db create FILE [--sample N]
       quellory-db import FILE [--into phone.mdb] [--format vcf|csv]
       quellory-db export FILE [--from phone.mdb] [--format vcf|csv] [--force]
       quellory-db where
       quellory-db backup [FILE] [--to PATH]
       quellory-db restore BACKUP [FILE] [--yes]
       quellory-db --help | --version
  create makes an empty address book, or one with N made-up people (at most 10000000).
  import adds the people of a vCard or CSV file (- reads standard input); export writes everyone to one,
  and replaces a file that exists only with --force.
  where prints the address book used when none is named: the phone.mdb beside the program
  when there is one, else the one in the user&apos;s data folder.
  backup copies it, by default into backups/ beside it, keeping the last 10;
  restore puts a backup back after asking, keeping the file as it was in backups/.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &apos;quellory-db --help&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the format is vcf or csv (the file&apos;s ending, or --format), not &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>create takes one FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--sample takes a number of people from 0 to %1, not %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created %1 with %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>import takes one FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>export takes one FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wrote %1 to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a command is needed: create, import, export, where, backup or restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Recordset</name>
    <message>
        <source>The column %1 is not in the table.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No current record.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This person was changed by another program. Your changes are still here; copy what you need, then pick the person again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update or CancelUpdate without AddNew or Edit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The record numbers of this address book are not whole numbers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address book has no record number left for a new person.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table was changed by another program and no longer holds every column shown here (%1). Nothing was saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This person was deleted by another program. Your changes are still here; copy what you need, then pick a person again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The rows do not come from one table.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The record numbers (column ID) of this address book are not a unique key, so one person cannot be told from another: it is opened for browsing only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address book cannot be changed: it is read-only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The record has been deleted.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SafetyCommands</name>
    <message>
        <source>usage: quellory-db backup [FILE] [--to PATH]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no address book at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot make the folder %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backed up %1 from %2 to %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed 1 older backup; the last %1 are kept.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Removed %n older backups; the last %1 are kept.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>usage: quellory-db restore BACKUP [FILE] [--yes]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the backup and the address book are the same file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace %1 with %2 (%3)? The address book as it is now is kept in %4.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[y/N]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>y|yes</source>
        <comment>the answers taken as yes, in lower case, apart from y and yes</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was restored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restored %1 to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address book as it was is kept in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>usage: quellory-db where</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no address book there yet.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SqliteConnection</name>
    <message>
        <source>The file %1 does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a file.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>The folder %1 could not be made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no address book yet. Create an empty one in %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A small address book for the people you know.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the address book at PATH.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PATH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected argument: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address book could not be created: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VCardReader</name>
    <message>
        <source>version %1 is not one this program reads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the card has no name (N or FN)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a comment line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the line has no &apos;:&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the card has no END:VCARD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the line is longer than 16 MB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
