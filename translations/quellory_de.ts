<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AddUpdate</name>
    <message>
        <source>Record is not updatable.</source>
        <translation>Der Datensatz kann nicht geändert werden.</translation>
    </message>
    <message>
        <source>New Record</source>
        <translation>Neuer Datensatz</translation>
    </message>
    <message>
        <source>First and last name must have a value</source>
        <translation>Vor- und Nachname müssen ausgefüllt sein</translation>
    </message>
    <message>
        <source>Commit Changes?</source>
        <translation>Änderungen speichern?</translation>
    </message>
    <message>
        <source>Commit Changes before Closing?</source>
        <translation>Änderungen vor dem Schließen speichern?</translation>
    </message>
    <message>
        <source>Discard changes?</source>
        <translation>Änderungen verwerfen?</translation>
    </message>
</context>
<context>
    <name>Backup</name>
    <message>
        <source>Cannot create %1: %2</source>
        <translation>%1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>Cannot move %1 aside; nothing was restored.</source>
        <translation>%1 kann nicht beiseitegelegt werden; nichts wurde wiederhergestellt.</translation>
    </message>
    <message>
        <source>%1 already exists; it was left as it is.</source>
        <translation>%1 gibt es schon; die Datei bleibt unverändert.</translation>
    </message>
    <message>
        <source>%1 stayed locked by another program for %2 seconds; no backup was made.</source>
        <translation>%1 war %2 Sekunden lang von einem anderen Programm gesperrt; es wurde keine Sicherung angelegt.</translation>
    </message>
    <message>
        <source>The copy of %1 failed its integrity check (%2); no backup was made.</source>
        <translation>Die Kopie von %1 hat die Integritätsprüfung nicht bestanden (%2); es wurde keine Sicherung angelegt.</translation>
    </message>
    <message>
        <source>Cannot name the backup %1.</source>
        <translation>Die Sicherung kann nicht %1 genannt werden.</translation>
    </message>
    <message>
        <source>it failed its integrity check (%1)</source>
        <translation>sie hat die Integritätsprüfung nicht bestanden (%1)</translation>
    </message>
    <message>
        <source>%1 is not a whole address book: %2</source>
        <translation>%1 ist kein vollständiges Adressbuch: %2</translation>
    </message>
    <message>
        <source>%1 is being changed by another program (is the window saving?); nothing was restored.</source>
        <translation>%1 wird gerade von einem anderen Programm geändert (speichert das Fenster?); nichts wurde wiederhergestellt.</translation>
    </message>
    <message>
        <source>Cannot make the folder %1; nothing was restored.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden; nichts wurde wiederhergestellt.</translation>
    </message>
    <message>
        <source>Cannot make the folder %1; nothing was changed.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden; nichts wurde geändert.</translation>
    </message>
</context>
<context>
    <name>BookFinder</name>
    <message>
        <source>There is not enough memory to build the find index.</source>
        <translation>Für den Suchindex ist nicht genug Speicher frei.</translation>
    </message>
</context>
<context>
    <name>ByteSource</name>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 holds more than %2 MB; nothing was added.</source>
        <translation>%1 ist größer als %2 MB; niemand wurde hinzugefügt.</translation>
    </message>
</context>
<context>
    <name>CardDavBook</name>
    <message>
        <source>HTTP status %1</source>
        <translation>HTTP-Status %1</translation>
    </message>
    <message>
        <source>Cannot reach %1: %2.</source>
        <translation>%1 ist nicht erreichbar: %2.</translation>
    </message>
    <message>
        <source>The server at %1 refused the login (%2).</source>
        <translation>Der Server unter %1 hat die Anmeldung abgelehnt (%2).</translation>
    </message>
    <message>
        <source>There is no address book at %1 (404).</source>
        <translation>Unter %1 gibt es kein Adressbuch (404).</translation>
    </message>
    <message>
        <source>The server at %1 answered with %2.</source>
        <translation>Der Server unter %1 hat mit %2 geantwortet.</translation>
    </message>
    <message>
        <source>The server at %1 answered something this program cannot read: %2.</source>
        <translation>Der Server unter %1 hat etwas geantwortet, das dieses Programm nicht lesen kann: %2.</translation>
    </message>
    <message>
        <source>There are %1 address books at %2; name one with --url:
  %3</source>
        <translation>Unter %2 gibt es %1 Adressbücher; nennen Sie eines mit --url:
  %3</translation>
    </message>
    <message>
        <source>There is no address book at %1.</source>
        <translation>Unter %1 gibt es kein Adressbuch.</translation>
    </message>
    <message>
        <source>The server at %1 kept saying its listing goes on; nothing more was asked.</source>
        <translation>Der Server unter %1 hat immer wieder gemeldet, dass seine Liste weitergeht; es wurde nicht weiter gefragt.</translation>
    </message>
</context>
<context>
    <name>CardEditor</name>
    <message>
        <source>the card</source>
        <translation>die Karte</translation>
    </message>
    <message>
        <source>the text holds %1 cards, not one</source>
        <translation>der Text enthält %1 Karten statt einer</translation>
    </message>
    <message>
        <source>the text holds no card</source>
        <translation>der Text enthält keine Karte</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 braucht einen Wert</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>Try &apos;quellory-db --help&apos;.</source>
        <translation>„quellory-db --help“ gibt weitere Hinweise.</translation>
    </message>
</context>
<context>
    <name>Counted</name>
    <message>
        <source>1 person</source>
        <translation>1 Person</translation>
    </message>
    <message numerus="yes">
        <source>%n people</source>
        <translation>
            <numerusform>%n Person</numerusform>
            <numerusform>%n Personen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CsvReader</name>
    <message>
        <source>%1 fields where the header has %2</source>
        <translation>%1 Felder, wo die Kopfzeile %2 hat</translation>
    </message>
    <message>
        <source>the row has no last or first name</source>
        <translation>die Zeile hat weder Nach- noch Vornamen</translation>
    </message>
</context>
<context>
    <name>CsvSyntax</name>
    <message>
        <source>text follows a closing quote</source>
        <translation>auf ein schließendes Anführungszeichen folgt Text</translation>
    </message>
    <message>
        <source>the row is longer than 16 MB</source>
        <translation>die Zeile ist länger als 16 MB</translation>
    </message>
    <message>
        <source>a quoted field is not closed</source>
        <translation>ein Feld in Anführungszeichen ist nicht abgeschlossen</translation>
    </message>
</context>
<context>
    <name>DavClient</name>
    <message>
        <source>%1 is not a server address</source>
        <translation>%1 ist keine Serveradresse</translation>
    </message>
    <message>
        <source>%1 holds a password; give it in QUELLORY_DAV_PASSWORD or when asked</source>
        <translation>%1 enthält ein Passwort; geben Sie es stattdessen in QUELLORY_DAV_PASSWORD oder auf Nachfrage ein</translation>
    </message>
    <message>
        <source>%1 is plain http to another machine; use https, which checks the server&apos;s certificate</source>
        <translation>%1 ist unverschlüsseltes http zu einem anderen Rechner; verwenden Sie https, das das Zertifikat des Servers prüft</translation>
    </message>
    <message>
        <source>%1 is neither https nor http</source>
        <translation>%1 ist weder https noch http</translation>
    </message>
    <message>
        <source>the server sent more than %1 MB in one answer</source>
        <translation>der Server hat mehr als %1 MB in einer Antwort geschickt</translation>
    </message>
    <message>
        <source>the server sent %1 bytes in %2 seconds, too slowly to go on</source>
        <translation>der Server hat in %2 Sekunden %1 Bytes geschickt, zu langsam, um weiterzumachen</translation>
    </message>
    <message>
        <source>Cannot read %1: it is a folder</source>
        <translation>%1 kann nicht gelesen werden: es ist ein Ordner</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)</source>
        <translation>%1 enthält kein Zertifikat im PEM-Format (-----BEGIN CERTIFICATE-----)</translation>
    </message>
    <message>
        <source>%1 leads to %2, another server, over plain http; nothing was sent there, since the password goes to another server only over https.</source>
        <translation>%1 führt über unverschlüsseltes http zu %2, einem anderen Server; dorthin wurde nichts gesendet, denn an einen anderen Server geht das Passwort nur über https.</translation>
    </message>
    <message>
        <source>%1 leads to %2, on another host: %3. Nothing was sent there; if the password may go to %3, give --allow-host %3.</source>
        <translation>%1 führt zu %2 auf einem anderen Host: %3. Dorthin wurde nichts gesendet; wenn das Passwort an %3 gehen darf, geben Sie --allow-host %3 an.</translation>
    </message>
    <message>
        <source>the certificate of %1 is not trusted (%2); a certificate of your own is trusted with --ca-file FILE</source>
        <translation>dem Zertifikat von %1 wird nicht vertraut (%2); einem eigenen Zertifikat vertrauen Sie mit --ca-file DATEI</translation>
    </message>
</context>
<context>
    <name>DeletePerson</name>
    <message>
        <source>Cannot delete. No items selected on outline control.</source>
        <translation>Löschen nicht möglich. Im Index ist kein Eintrag ausgewählt.</translation>
    </message>
    <message>
        <source>Delete Error</source>
        <translation>Fehler beim Löschen</translation>
    </message>
    <message>
        <source>Record is not updatable.</source>
        <translation>Der Datensatz kann nicht geändert werden.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this person?</source>
        <translation>Wollen Sie diese Person wirklich löschen?</translation>
    </message>
    <message>
        <source>Delete person</source>
        <translation>Person löschen</translation>
    </message>
    <message>
        <source>The person could not be brought back: </source>
        <translation>Die Person konnte nicht zurückgeholt werden: </translation>
    </message>
</context>
<context>
    <name>Exporter</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 is a symbolic link; nothing was written.</source>
        <translation>%1 ist ein symbolischer Link; nichts wurde geschrieben.</translation>
    </message>
    <message>
        <source>%1 is the address book being exported; nothing was written.</source>
        <translation>%1 ist das Adressbuch, das exportiert wird; nichts wurde geschrieben.</translation>
    </message>
    <message>
        <source>%1 is a folder; nothing was written.</source>
        <translation>%1 ist ein Ordner; nichts wurde geschrieben.</translation>
    </message>
    <message>
        <source>%1 already exists; it was left as it is (--force replaces it).</source>
        <translation>%1 gibt es schon; die Datei bleibt unverändert (--force ersetzt sie).</translation>
    </message>
    <message>
        <source>%1: what was not text (a NUL byte, bytes that are not UTF-8) was left out</source>
        <translation>%1: was kein Text war (ein NUL-Byte, Bytes, die kein UTF-8 sind), wurde weggelassen</translation>
    </message>
</context>
<context>
    <name>FindCommand</name>
    <message>
        <source>%1 takes one TEXT to look for</source>
        <translation>%1 braucht genau einen TEXT, nach dem gesucht wird</translation>
    </message>
    <message>
        <source>the format is plain, vcf or json, not &quot;%1&quot;</source>
        <translation>das Format ist plain, vcf oder json, nicht &quot;%1&quot;</translation>
    </message>
    <message>
        <source>No e-mail address found for &quot;%1&quot;.</source>
        <translation>Keine E-Mail-Adresse zu &quot;%1&quot; gefunden.</translation>
    </message>
    <message>
        <source>E-mail addresses found for &quot;%1&quot;: %2</source>
        <translation>Gefundene E-Mail-Adressen zu &quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>FindDialog</name>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Any part of a name, number, address or note</source>
        <translation>Ein Teil eines Namens, einer Nummer, Adresse oder Notiz</translation>
    </message>
    <message>
        <source>The find index could not be built: %1</source>
        <translation>Der Suchindex konnte nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>The find index is being built; the matches appear when it is ready.</source>
        <translation>Der Suchindex wird angelegt; die Treffer erscheinen, sobald er fertig ist.</translation>
    </message>
    <message>
        <source>Nobody matches.</source>
        <translation>Niemand passt.</translation>
    </message>
    <message>
        <source>More than %1 people match; type more to narrow the list.</source>
        <translation>Mehr als %1 Personen passen; tippen Sie weiter, um die Liste einzugrenzen.</translation>
    </message>
    <message>
        <source>People found: %1</source>
        <translation>Gefundene Personen: %1</translation>
    </message>
</context>
<context>
    <name>ImportReport</name>
    <message>
        <source>Read %1 from %2: added %3</source>
        <translation>%1 aus %2 gelesen: %3 hinzugefügt</translation>
    </message>
    <message>
        <source>, %1 already there</source>
        <translation>, %1 schon vorhanden</translation>
    </message>
    <message>
        <source>, %1 already here by their card&apos;s UID, left as they are</source>
        <translation>, %1 schon hier nach der UID ihrer Karte, unverändert gelassen</translation>
    </message>
    <message>
        <source>, skipped %1.</source>
        <translation>, %1 übersprungen.</translation>
    </message>
    <message>
        <source>  skipped at line %1: %2</source>
        <translation>  übersprungen in Zeile %1: %2</translation>
    </message>
    <message numerus="yes">
        <source>  and %n more skipped</source>
        <translation>
            <numerusform>  und %n weiterer Eintrag übersprungen</numerusform>
            <numerusform>  und %n weitere Einträge übersprungen</numerusform>
        </translation>
    </message>
    <message>
        <source>  line %1 left out, the rest of its card kept: %2</source>
        <translation>  Zeile %1 ausgelassen, der Rest ihrer Karte übernommen: %2</translation>
    </message>
    <message numerus="yes">
        <source>  and %n more lines left out</source>
        <translation>
            <numerusform>  und %n weitere Zeile ausgelassen</numerusform>
            <numerusform>  und %n weitere Zeilen ausgelassen</numerusform>
        </translation>
    </message>
    <message>
        <source>Kept 1 detail that has no column of its own in Notes, under &quot;%1&quot;.</source>
        <translation>1 Angabe ohne eigene Spalte in den Notizen behalten, unter „%1“.</translation>
    </message>
    <message numerus="yes">
        <source>Kept %n details that have no column of their own in Notes, under &quot;%1&quot;.</source>
        <translation>
            <numerusform>%n Angabe ohne eigene Spalte in den Notizen behalten, unter „%1“.</numerusform>
            <numerusform>%n Angaben ohne eigene Spalte in den Notizen behalten, unter „%1“.</numerusform>
        </translation>
    </message>
    <message>
        <source>Columns with no place in the address book, kept in Notes: </source>
        <translation>Spalten ohne Platz im Adressbuch, in den Notizen behalten: </translation>
    </message>
    <message>
        <source>1 line was not UTF-8 and read as Windows-1252 (the first at line %1).</source>
        <translation>1 Zeile war kein UTF-8 und wurde als Windows-1252 gelesen (die erste in Zeile %1).</translation>
    </message>
    <message numerus="yes">
        <source>%n lines were not UTF-8 and read as Windows-1252 (the first at line %1).</source>
        <translation>
            <numerusform>%n Zeile war kein UTF-8 und wurde als Windows-1252 gelesen (die erste in Zeile %1).</numerusform>
            <numerusform>%n Zeilen waren kein UTF-8 und wurden als Windows-1252 gelesen (die erste in Zeile %1).</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Importer</name>
    <message>
        <source>%1 is an SQLite database, not a contact file; nothing was added.</source>
        <translation>%1 ist eine SQLite-Datenbank, keine Kontaktdatei; niemand wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>%1 is not a text file in UTF-8 or Windows-1252; nothing was added.</source>
        <translation>%1 ist keine Textdatei in UTF-8 oder Windows-1252; niemand wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>%1 is a vCard file, not a CSV table; nothing was added.</source>
        <translation>%1 ist eine vCard-Datei, keine CSV-Tabelle; niemand wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>%1 looks like a CSV table, not a vCard file; nothing was added.</source>
        <translation>%1 sieht nach einer CSV-Tabelle aus, nicht nach einer vCard-Datei; niemand wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>Cannot read standard input: %1</source>
        <translation>Die Standardeingabe kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>%1 is not a regular file; nothing was added.</source>
        <translation>%1 ist keine gewöhnliche Datei; niemand wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>standard input</source>
        <translation>Standardeingabe</translation>
    </message>
</context>
<context>
    <name>Multistatus</name>
    <message>
        <source>the answer is not a WebDAV multistatus</source>
        <translation>die Antwort ist kein WebDAV-Multistatus</translation>
    </message>
    <message>
        <source>the answer is not well-formed XML (%1 at line %2)</source>
        <translation>die Antwort ist kein wohlgeformtes XML (%1 in Zeile %2)</translation>
    </message>
</context>
<context>
    <name>NameIndex</name>
    <message>
        <source>  ******   End of table.  Press Add to add names.  ******    </source>
        <translation>  ******   Ende der Tabelle.  Hinzufügen legt Namen an.  ******    </translation>
    </message>
</context>
<context>
    <name>Navigator</name>
    <message>
        <source>The changes could not be saved: </source>
        <translation>Die Änderungen konnten nicht gespeichert werden: </translation>
    </message>
</context>
<context>
    <name>NavigatorBar</name>
    <message>
        <source>First record</source>
        <translation>Erster Datensatz</translation>
    </message>
    <message>
        <source>Previous record</source>
        <translation>Vorheriger Datensatz</translation>
    </message>
    <message>
        <source>Next record</source>
        <translation>Nächster Datensatz</translation>
    </message>
    <message>
        <source>Last record</source>
        <translation>Letzter Datensatz</translation>
    </message>
</context>
<context>
    <name>Phone</name>
    <message>
        <source>Quellory keeps the people you know in one small address book: their names, a home and a work address with a telephone number each, and notes of your own. Pick a name in the index on the left or step through everyone with the bar under the pages, type over what you see and press Update to keep it. Questions and ideas are welcome at</source>
        <translation>Quellory hält die Menschen, die Sie kennen, in einem kleinen Adressbuch fest: ihre Namen, eine private und eine dienstliche Anschrift mit je einer Telefonnummer und Ihre eigenen Notizen. Wählen Sie links im Index einen Namen oder blättern Sie mit der Leiste unter den Seiten durch alle, überschreiben Sie, was Sie sehen, und drücken Sie Speichern, um es zu behalten. Fragen und Ideen sind willkommen unter</translation>
    </message>
    <message>
        <source>The address book could not be read: </source>
        <translation>Das Adressbuch konnte nicht gelesen werden: </translation>
    </message>
    <message>
        <source>The address book could not be read: there is not enough memory for it.</source>
        <translation>Das Adressbuch konnte nicht gelesen werden: Dafür reicht der Speicher nicht.</translation>
    </message>
    <message>
        <source>Can&apos;t open database.</source>
        <translation>Die Datenbank kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Exiting....</source>
        <translation>Programm wird beendet ...</translation>
    </message>
    <message>
        <source>Your changes could not be saved, so the window stays open: </source>
        <translation>Ihre Änderungen konnten nicht gespeichert werden, deshalb bleibt das Fenster offen: </translation>
    </message>
    <message>
        <source>Are you sure you want to quit?</source>
        <translation>Wollen Sie das Programm wirklich beenden?</translation>
    </message>
    <message>
        <source>About Quellory V2.0</source>
        <translation>Über Quellory V2.0</translation>
    </message>
    <message>
        <source>This person is no longer in the address book.</source>
        <translation>Diese Person ist nicht mehr im Adressbuch.</translation>
    </message>
    <message>
        <source>Another program is changing the address book right now. Try again in a moment.</source>
        <translation>Ein anderes Programm ändert gerade das Adressbuch. Versuchen Sie es gleich noch einmal.</translation>
    </message>
</context>
<context>
    <name>PhoneFile</name>
    <message>
        <source>%1 already exists; it was left as it is.</source>
        <translation>%1 gibt es schon; die Datei bleibt unverändert.</translation>
    </message>
    <message>
        <source>Cannot create %1: %2</source>
        <translation>%1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>The folder %1 could not be made.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
</context>
<context>
    <name>PhoneLayout</name>
    <message>
        <source>%1 page</source>
        <translation>Seite %1</translation>
    </message>
    <message>
        <source>Name index</source>
        <translation>Namensindex</translation>
    </message>
    <message>
        <source>Page tabs</source>
        <translation>Seitenreiter</translation>
    </message>
    <message>
        <source>Home and Work page</source>
        <translation>Seite Privat und Arbeit</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Record navigator</source>
        <translation>Datensatzleiste</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Privat</translation>
    </message>
    <message>
        <source>Work</source>
        <translation>Arbeit</translation>
    </message>
    <message>
        <source>Last Name:</source>
        <translation>Nachname:</translation>
    </message>
    <message>
        <source>First Name:</source>
        <translation>Vorname:</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Straße:</translation>
    </message>
    <message>
        <source>City:</source>
        <translation>Ort:</translation>
    </message>
    <message>
        <source>State:</source>
        <translation>Region:</translation>
    </message>
    <message>
        <source>Country:</source>
        <translation>Land:</translation>
    </message>
    <message>
        <source>Zip Code:</source>
        <translation>PLZ:</translation>
    </message>
    <message>
        <source>Phone:</source>
        <translation>Telefon:</translation>
    </message>
    <message>
        <source>Home address</source>
        <translation>Straße (privat)</translation>
    </message>
    <message>
        <source>Work address</source>
        <translation>Straße (Arbeit)</translation>
    </message>
    <message>
        <source>Home city</source>
        <translation>Ort (privat)</translation>
    </message>
    <message>
        <source>Work city</source>
        <translation>Ort (Arbeit)</translation>
    </message>
    <message>
        <source>Home state</source>
        <translation>Region (privat)</translation>
    </message>
    <message>
        <source>Work state</source>
        <translation>Region (Arbeit)</translation>
    </message>
    <message>
        <source>Home country</source>
        <translation>Land (privat)</translation>
    </message>
    <message>
        <source>Work country</source>
        <translation>Land (Arbeit)</translation>
    </message>
    <message>
        <source>Home zip code</source>
        <translation>PLZ (privat)</translation>
    </message>
    <message>
        <source>Work zip code</source>
        <translation>PLZ (Arbeit)</translation>
    </message>
    <message>
        <source>Home phone</source>
        <translation>Telefon (privat)</translation>
    </message>
    <message>
        <source>Work phone</source>
        <translation>Telefon (Arbeit)</translation>
    </message>
    <message>
        <source>Separator line</source>
        <translation>Trennlinie</translation>
    </message>
    <message>
        <source>Page tabs, Home in front</source>
        <translation>Seitenreiter, Privat vorn</translation>
    </message>
    <message>
        <source>Page tabs, Notes in front</source>
        <translation>Seitenreiter, Notizen vorn</translation>
    </message>
    <message>
        <source>Page tabs, Work in front</source>
        <translation>Seitenreiter, Arbeit vorn</translation>
    </message>
</context>
<context>
    <name>PrintedList</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Home phone</source>
        <translation>Telefon (privat)</translation>
    </message>
    <message>
        <source>Home city</source>
        <translation>Ort (privat)</translation>
    </message>
    <message>
        <source>Work phone</source>
        <translation>Telefon (Arbeit)</translation>
    </message>
    <message>
        <source>Work city</source>
        <translation>Ort (Arbeit)</translation>
    </message>
    <message>
        <source>Phone list</source>
        <translation>Telefonliste</translation>
    </message>
</context>
<context>
    <name>QuelloryDb</name>
    <message>
        <source>the format is vcf or csv (the file&apos;s ending, or --format), not &quot;%1&quot;</source>
        <translation>das Format ist vcf oder csv (die Dateiendung oder --format), nicht „%1“</translation>
    </message>
    <message>
        <source>create takes one FILE</source>
        <translation>create erwartet eine DATEI</translation>
    </message>
    <message>
        <source>--sample takes a number of people from 0 to %1, not %2</source>
        <translation>--sample erwartet eine Zahl von Personen von 0 bis %1, nicht %2</translation>
    </message>
    <message>
        <source>Created %1 with %2.</source>
        <translation>%1 mit %2 angelegt.</translation>
    </message>
    <message>
        <source>import takes one FILE</source>
        <translation>import erwartet eine DATEI</translation>
    </message>
    <message>
        <source>export takes one FILE</source>
        <translation>export erwartet eine DATEI</translation>
    </message>
    <message>
        <source>Wrote %1 to %2.</source>
        <translation>%1 in %2 geschrieben.</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>unbekannter Befehl %1</translation>
    </message>
    <message>
        <source>standard input has no ending to tell its format: add --format vcf or --format csv</source>
        <translation>die Standardeingabe hat keine Endung, die ihr Format verrät: --format vcf oder --format csv angeben</translation>
    </message>
    <message>
        <source>export writes a file, not standard output; name the file (./- for one called -)</source>
        <translation>export schreibt eine Datei, nicht die Standardausgabe; nennen Sie die Datei (./- für eine namens -)</translation>
    </message>
    <message>
        <source>--excel is for a CSV file</source>
        <translation>--excel ist für eine CSV-Datei</translation>
    </message>
    <message>
        <source>a command is needed: create, import, export, where, backup, restore, sync, find or query</source>
        <translation>ein Befehl fehlt: create, import, export, where, backup, restore, sync, find oder query</translation>
    </message>
    <message>
        <source>There was no address book at %1, so an empty one was made.</source>
        <translation>Unter %1 gab es kein Adressbuch, darum wurde ein leeres angelegt.</translation>
    </message>
    <message>
        <source>an empty or blank argument is no file name; nothing was done</source>
        <translation>ein leeres Argument ist kein Dateiname; nichts wurde getan</translation>
    </message>
    <message>
        <source>--vcard takes 3.0 or 4.0, not %1</source>
        <translation>--vcard nimmt 3.0 oder 4.0, nicht %1</translation>
    </message>
    <message>
        <source>--vcard is for a vCard file</source>
        <translation>--vcard ist für eine vCard-Datei</translation>
    </message>
    <message>
        <source>usage: quellory-db create FILE [--sample N]
       quellory-db import FILE [--into phone.mdb] [--format vcf|csv]
       quellory-db export FILE [--from phone.mdb] [--format vcf|csv|html|pdf] [--force] [--excel] [--vcard 3.0]
       quellory-db where [--sample]
       quellory-db backup [FILE] [--to PATH]
       quellory-db restore BACKUP [FILE] [--yes]
       quellory-db sync --url URL --user NAME [--password-command CMD | --password-keyring] [--allow-mass-delete] [--dry-run] [FILE]
                        [--allow-host HOST]... [--ca-file FILE]
       quellory-db sync --url URL --user NAME --store-password-in-keyring
       quellory-db sync --status [FILE]
       quellory-db find TEXT [--from phone.mdb] [--format plain|vcf|json]
       quellory-db query TEXT [--from phone.mdb]
       quellory-db --help | --version
  create makes an empty address book, or one with N made-up people (at most 10000000).
  import adds the people of a vCard or CSV file (- reads standard input); export writes everyone to one,
  in name order, and replaces a file that exists only with --force; --excel starts a CSV file with a
  byte-order mark, so that a spreadsheet reads it as UTF-8, and --vcard 3.0 writes cards of version 3.0; a .html
  or .pdf FILE is a phone list to print.
  where prints the address book used when none is named: the phone.mdb beside the program
  when there is one, else the one in the user&apos;s data folder; with --sample, the book of made-up people.
  backup copies it, by default into backups/ beside it, keeping the last 10; import, restore and sync
  take such a backup first (one a day while nothing changes) and name it.
  restore puts a backup back after asking, keeping the file as it was in backups/.
  sync brings the address book and a CardDAV address book to the same people, both ways; the password
  is the first line CMD prints (run by /bin/sh), or the one the desktop keyring keeps for URL and NAME
  (--store-password-in-keyring asks for it and keeps it there, and syncs nothing), or comes from
  QUELLORY_DAV_PASSWORD, or is asked for on the terminal. A sync that would delete more than 5 people
  and 10 % of either side stops unchanged unless --allow-mass-delete is given.
  The password goes to the server of URL, and elsewhere only over https: to the same host, a host of the
  same domain (dav.example.org for example.org) or one named with --allow-host (once for each host);
  --ca-file trusts the certificates of a PEM FILE, such as a server&apos;s own, besides the system&apos;s.
  find lists everyone any field of whom holds TEXT (a telephone number by its digits too), in name
  order, and exits with 1 when nobody does; query prints their e-mail addresses for a mail program.
</source>
        <translation>Aufruf: quellory-db create DATEI [--sample N]
       quellory-db import DATEI [--into phone.mdb] [--format vcf|csv]
       quellory-db export DATEI [--from phone.mdb] [--format vcf|csv|html|pdf] [--force] [--excel] [--vcard 3.0]
       quellory-db where [--sample]
       quellory-db backup [DATEI] [--to PFAD]
       quellory-db restore SICHERUNG [DATEI] [--yes]
       quellory-db sync --url URL --user NAME [--password-command BEFEHL | --password-keyring] [--allow-mass-delete] [--dry-run] [DATEI]
                        [--allow-host HOST]... [--ca-file DATEI]
       quellory-db sync --url URL --user NAME --store-password-in-keyring
       quellory-db sync --status [DATEI]
       quellory-db find TEXT [--from phone.mdb] [--format plain|vcf|json]
       quellory-db query TEXT [--from phone.mdb]
       quellory-db --help | --version
  create legt ein leeres Adressbuch an oder eines mit N erfundenen Personen (höchstens 10000000).
  import fügt die Personen einer vCard- oder CSV-Datei hinzu (- liest die Standardeingabe); export schreibt
  alle nach Namen geordnet in eine solche Datei und ersetzt eine vorhandene nur mit --force; --excel beginnt
  eine CSV-Datei mit einer Byte-Order-Mark, damit eine Tabellenkalkulation sie als UTF-8 liest, und --vcard 3.0
  schreibt Karten der Version 3.0; eine DATEI auf .html oder .pdf ist eine Telefonliste zum Drucken.
  where zeigt das Adressbuch, das benutzt wird, wenn keines genannt ist: die phone.mdb neben dem Programm,
  wenn es dort eine gibt, sonst die im Datenordner des Benutzers; mit --sample das Buch der erfundenen Personen.
  backup kopiert es, ohne Angabe nach backups/ daneben, und behält die letzten 10; import, restore und sync
  legen zuerst eine solche Sicherung an (eine am Tag, solange sich nichts ändert) und nennen sie.
  restore spielt nach Rückfrage eine Sicherung zurück und behält die Datei, wie sie war, in backups/.
  sync gleicht das Adressbuch und ein CardDAV-Adressbuch in beide Richtungen ab, bis beide dieselben Personen
  haben; das Passwort ist die erste Zeile, die BEFEHL ausgibt (ausgeführt von /bin/sh), oder das, welches der
  Schlüsselbund des Desktops für URL und NAME aufbewahrt (--store-password-in-keyring fragt danach, legt es
  dort ab und gleicht nichts ab), oder kommt aus QUELLORY_DAV_PASSWORD oder wird im Terminal abgefragt. Ein
  Abgleich, der mehr als 5 Personen und 10 % einer Seite löschen würde, hält ohne Änderung an, außer mit
  --allow-mass-delete.
  Das Passwort geht an den Server von URL, anderswohin nur über https: an denselben Host, einen Host derselben
  Domain (dav.example.org zu example.org) oder einen mit --allow-host genannten (einmal für jeden Host);
  --ca-file vertraut den Zertifikaten einer PEM-DATEI, etwa dem eines eigenen Servers, neben denen des Systems.
  find listet alle, in deren Feldern TEXT vorkommt (eine Telefonnummer auch nur mit ihren Ziffern), nach
  Namen geordnet, und endet mit 1, wenn es niemanden gibt; query gibt ihre E-Mail-Adressen für ein Mailprogramm aus.
</translation>
    </message>
    <message>
        <source>%1 is followed by an empty or blank argument, which names no file and no value; nothing was done</source>
        <translation>auf %1 folgt ein leeres Argument, das weder eine Datei noch einen Wert nennt; nichts wurde getan</translation>
    </message>
</context>
<context>
    <name>Recordset</name>
    <message>
        <source>The column %1 is not in the table.</source>
        <translation>Die Spalte %1 gibt es in der Tabelle nicht.</translation>
    </message>
    <message>
        <source>No current record.</source>
        <translation>Kein aktueller Datensatz.</translation>
    </message>
    <message>
        <source>The record has been deleted.</source>
        <translation>Der Datensatz wurde gelöscht.</translation>
    </message>
</context>
<context>
    <name>RowWriter</name>
    <message>
        <source>This person was changed by another program. Your changes are still here; copy what you need, then pick the person again.</source>
        <translation>Diese Person wurde von einem anderen Programm geändert. Ihre Änderungen sind noch da; kopieren Sie, was Sie brauchen, und wählen Sie die Person dann erneut.</translation>
    </message>
    <message>
        <source>Update or CancelUpdate without AddNew or Edit.</source>
        <translation>Update oder CancelUpdate ohne AddNew oder Edit.</translation>
    </message>
    <message>
        <source>The record numbers of this address book are not whole numbers.</source>
        <translation>Die Datensatznummern dieses Adressbuchs sind keine ganzen Zahlen.</translation>
    </message>
    <message>
        <source>The address book has no record number left for a new person.</source>
        <translation>Das Adressbuch hat keine Datensatznummer mehr für eine neue Person frei.</translation>
    </message>
    <message>
        <source>The table was changed by another program and no longer holds every column shown here (%1). Nothing was saved.</source>
        <translation>Die Tabelle wurde von einem anderen Programm geändert und enthält nicht mehr jede hier gezeigte Spalte (%1). Nichts wurde gespeichert.</translation>
    </message>
    <message>
        <source>This person was deleted by another program. Your changes are still here; copy what you need, then pick a person again.</source>
        <translation>Diese Person wurde von einem anderen Programm gelöscht. Ihre Änderungen sind noch da; kopieren Sie, was Sie brauchen, und wählen Sie dann wieder eine Person.</translation>
    </message>
    <message>
        <source>The rows do not come from one table.</source>
        <translation>Die Zeilen stammen nicht aus einer einzigen Tabelle.</translation>
    </message>
    <message>
        <source>The record numbers (column ID) of this address book are not a unique key, so one person cannot be told from another: it is opened for browsing only.</source>
        <translation>Die Datensatznummern (Spalte ID) dieses Adressbuchs sind nicht eindeutig, daher lassen sich die Personen nicht auseinanderhalten: Es wird nur zum Ansehen geöffnet.</translation>
    </message>
    <message>
        <source>The address book cannot be changed: it is read-only.</source>
        <translation>Das Adressbuch kann nicht geändert werden: Es ist schreibgeschützt.</translation>
    </message>
</context>
<context>
    <name>SafetyCommands</name>
    <message>
        <source>usage: quellory-db backup [FILE] [--to PATH]</source>
        <translation>Aufruf: quellory-db backup [DATEI] [--to PFAD]</translation>
    </message>
    <message>
        <source>there is no address book at %1</source>
        <translation>unter %1 gibt es kein Adressbuch</translation>
    </message>
    <message>
        <source>cannot make the folder %1</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Backed up %1 from %2 to %3.</source>
        <translation>%1 aus %2 nach %3 gesichert.</translation>
    </message>
    <message>
        <source>Removed 1 older backup; the last %1 are kept.</source>
        <translation>1 ältere Sicherung entfernt; die letzten %1 bleiben erhalten.</translation>
    </message>
    <message numerus="yes">
        <source>Removed %n older backups; the last %1 are kept.</source>
        <translation>
            <numerusform>%n ältere Sicherung entfernt; die letzten %1 bleiben erhalten.</numerusform>
            <numerusform>%n ältere Sicherungen entfernt; die letzten %1 bleiben erhalten.</numerusform>
        </translation>
    </message>
    <message>
        <source>usage: quellory-db restore BACKUP [FILE] [--yes]</source>
        <translation>Aufruf: quellory-db restore SICHERUNG [DATEI] [--yes]</translation>
    </message>
    <message>
        <source>the backup and the address book are the same file</source>
        <translation>die Sicherung und das Adressbuch sind dieselbe Datei</translation>
    </message>
    <message>
        <source>Replace %1 with %2 (%3)? The address book as it is now is kept in %4.</source>
        <translation>%1 durch %2 (%3) ersetzen? Das Adressbuch in seinem jetzigen Stand bleibt in %4 erhalten.</translation>
    </message>
    <message>
        <source>[y/N]</source>
        <translation>[j/N]</translation>
    </message>
    <message>
        <source>Nothing was restored.</source>
        <translation>Nichts wurde wiederhergestellt.</translation>
    </message>
    <message>
        <source>Restored %1 to %2.</source>
        <translation>%1 nach %2 wiederhergestellt.</translation>
    </message>
    <message>
        <source>The next sync takes %1 as changed here: those the server no longer has are sent to it again, and none of them is deleted here.</source>
        <translation>Der nächste Abgleich nimmt %1 als hier geändert: Wer auf dem Server fehlt, wird wieder dorthin gesendet, und niemand davon wird hier gelöscht.</translation>
    </message>
    <message>
        <source>The address book as it was is kept in %1.</source>
        <translation>Das Adressbuch in seinem vorigen Stand bleibt in %1 erhalten.</translation>
    </message>
    <message>
        <source>There is no address book there yet.</source>
        <translation>Dort gibt es noch kein Adressbuch.</translation>
    </message>
    <message>
        <source>%1 is not an address book (%2); no backup was made.</source>
        <translation>%1 ist kein Adressbuch (%2); es wurde keine Sicherung angelegt.</translation>
    </message>
    <message>
        <source>y|yes</source>
        <comment>the answers taken as yes, in lower case, between |</comment>
        <translation>j|ja</translation>
    </message>
    <message>
        <source>usage: quellory-db where [--sample]</source>
        <translation>Aufruf: quellory-db where [--sample]</translation>
    </message>
</context>
<context>
    <name>SqliteConnection</name>
    <message>
        <source>The file %1 does not exist.</source>
        <translation>Die Datei %1 gibt es nicht.</translation>
    </message>
    <message>
        <source>%1 is not a file.</source>
        <translation>%1 ist keine Datei.</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>There is no address book yet. Create an empty one in %1?</source>
        <translation>Es gibt noch kein Adressbuch. Soll ein leeres in %1 angelegt werden?</translation>
    </message>
    <message>
        <source>A small address book for the people you know.</source>
        <translation>Ein kleines Adressbuch für die Menschen, die Sie kennen.</translation>
    </message>
    <message>
        <source>Open the address book at PATH.</source>
        <translation>Das Adressbuch unter PFAD öffnen.</translation>
    </message>
    <message>
        <source>PATH</source>
        <translation>PFAD</translation>
    </message>
    <message>
        <source>Unexpected argument: </source>
        <translation>Unerwartetes Argument: </translation>
    </message>
    <message>
        <source>The address book could not be created: </source>
        <translation>Das Adressbuch konnte nicht angelegt werden: </translation>
    </message>
</context>
<context>
    <name>SyncCommand</name>
    <message>
        <source>Password for %1 at %2: </source>
        <translation>Passwort für %1 bei %2: </translation>
    </message>
    <message>
        <source>sync takes one FILE at most</source>
        <translation>sync erwartet höchstens eine DATEI</translation>
    </message>
    <message>
        <source>sync needs --url URL and --user NAME</source>
        <translation>sync braucht --url URL und --user NAME</translation>
    </message>
    <message>
        <source>the password command &apos;%1&apos; did not run to its end</source>
        <translation>der Passwortbefehl &apos;%1&apos; lief nicht bis zu seinem Ende</translation>
    </message>
    <message>
        <source>the password command &apos;%1&apos; failed with exit status %2</source>
        <translation>der Passwortbefehl &apos;%1&apos; schlug mit dem Exit-Status %2 fehl</translation>
    </message>
    <message>
        <source>the password command &apos;%1&apos; gave no password</source>
        <translation>der Passwortbefehl &apos;%1&apos; lieferte kein Passwort</translation>
    </message>
    <message>
        <source>Nothing was changed; a sync would send %1, receive %2 and delete %3 here.</source>
        <translation>Nichts wurde geändert; ein Abgleich würde %1 senden, %2 empfangen und %3 hier löschen.</translation>
    </message>
    <message>
        <source>%1 has not been synced yet.</source>
        <translation>%1 wurde noch nicht abgeglichen.</translation>
    </message>
    <message>
        <source>Last sync of %1, finished %2:</source>
        <translation>Letzter Abgleich von %1, beendet %2:</translation>
    </message>
    <message>
        <source>--allow-host takes a host name or address alone, not %1</source>
        <translation>--allow-host nimmt nur einen Hostnamen oder eine Adresse, nicht %1</translation>
    </message>
    <message>
        <source>secret-tool, which reads the desktop keyring, was not found: install it (on Debian, the package libsecret-tools)</source>
        <translation>secret-tool, das den Schlüsselbund des Desktops liest, wurde nicht gefunden: installieren Sie es (unter Debian das Paket libsecret-tools)</translation>
    </message>
    <message>
        <source>secret-tool did not run to its end</source>
        <translation>secret-tool lief nicht bis zu seinem Ende</translation>
    </message>
    <message>
        <source>the desktop keyring could not be reached (%1): run the sync in a desktop session, or start a Secret Service such as gnome-keyring</source>
        <translation>der Schlüsselbund des Desktops war nicht zu erreichen (%1): gleichen Sie in einer Desktop-Sitzung ab, oder starten Sie einen Secret Service wie gnome-keyring</translation>
    </message>
    <message>
        <source>the desktop keyring is locked: unlock it (logging in to the desktop does) and sync again</source>
        <translation>der Schlüsselbund des Desktops ist gesperrt: entsperren Sie ihn (die Anmeldung am Desktop tut das) und gleichen Sie erneut ab</translation>
    </message>
    <message>
        <source>the desktop keyring holds no password for %1 at %2: keep one there with quellory-db sync --url %2 --user %1 --store-password-in-keyring</source>
        <translation>der Schlüsselbund des Desktops hat kein Passwort für %1 bei %2: legen Sie eines dort ab mit quellory-db sync --url %2 --user %1 --store-password-in-keyring</translation>
    </message>
    <message>
        <source>quellory-db: %1 at %2</source>
        <translation>quellory-db: %1 bei %2</translation>
    </message>
    <message>
        <source>the desktop keyring did not keep the password (%1)</source>
        <translation>der Schlüsselbund des Desktops hat das Passwort nicht aufgenommen (%1)</translation>
    </message>
    <message>
        <source>secret-tool ended with status %1</source>
        <translation>secret-tool endete mit dem Status %1</translation>
    </message>
    <message>
        <source>no password for %1 at %2: set QUELLORY_DAV_PASSWORD, give --password-command or --password-keyring, or run on a terminal</source>
        <translation>kein Passwort für %1 bei %2: setzen Sie QUELLORY_DAV_PASSWORD, geben Sie --password-command oder --password-keyring an, oder starten Sie im Terminal</translation>
    </message>
    <message>
        <source>no password was given, so none was kept</source>
        <translation>es wurde kein Passwort angegeben, also wurde keines abgelegt</translation>
    </message>
    <message>
        <source>The password for %1 at %2 is in the desktop keyring; sync with --password-keyring to use it.</source>
        <translation>Das Passwort für %1 bei %2 liegt im Schlüsselbund des Desktops; gleichen Sie mit --password-keyring ab, um es zu benutzen.</translation>
    </message>
    <message>
        <source>--password-command, --password-keyring and --store-password-in-keyring go one at a time</source>
        <translation>--password-command, --password-keyring und --store-password-in-keyring schließen einander aus</translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message>
        <source>(no name)</source>
        <translation>(ohne Namen)</translation>
    </message>
    <message>
        <source>%1 up, %2 down</source>
        <translation>%1 hochgeladen, %2 heruntergeladen</translation>
    </message>
    <message>
        <source>kept %1: %2</source>
        <translation>%1 behalten: %2</translation>
    </message>
    <message>
        <source>left on the server, as this program cannot read it: %1 (%2)</source>
        <translation>auf dem Server belassen, weil dieses Programm die Karte nicht lesen kann: %1 (%2)</translation>
    </message>
    <message>
        <source>deleted here, changed on the server</source>
        <translation>hier gelöscht, auf dem Server geändert</translation>
    </message>
    <message>
        <source>%1 changed on the server into a card this program cannot read (%2); the person here was left as they were</source>
        <translation>%1 wurde auf dem Server zu einer Karte, die dieses Programm nicht lesen kann (%2); die Person hier blieb unverändert</translation>
    </message>
    <message>
        <source>kept %1: deleted on the server, changed here; sent again</source>
        <translation>%1 behalten: auf dem Server gelöscht, hier geändert; erneut gesendet</translation>
    </message>
    <message>
        <source>conflict %1: %2 changed on both sides; the server&apos;s value was kept, ours is in Notes</source>
        <translation>Konflikt bei %1: %2 auf beiden Seiten geändert; der Wert des Servers wurde übernommen, der hiesige steht in den Notizen</translation>
    </message>
    <message>
        <source>not sent: record %1 has no name, and a card needs one</source>
        <translation>nicht gesendet: Datensatz %1 hat keinen Namen, eine Karte braucht aber einen</translation>
    </message>
    <message numerus="yes">
        <source>%n sent</source>
        <translation>
            <numerusform>%n gesendet</numerusform>
            <numerusform>%n gesendet</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n received</source>
        <translation>
            <numerusform>%n empfangen</numerusform>
            <numerusform>%n empfangen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n deleted here</source>
        <translation>
            <numerusform>%n hier gelöscht</numerusform>
            <numerusform>%n hier gelöscht</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n conflicts</source>
        <translation>
            <numerusform>%n Konflikt</numerusform>
            <numerusform>%n Konflikte</numerusform>
        </translation>
    </message>
    <message>
        <source>Another sync of %1 is running; try again when it has finished.</source>
        <translation>Ein anderer Abgleich von %1 läuft gerade; versuchen Sie es erneut, wenn er beendet ist.</translation>
    </message>
    <message>
        <source>%1 cannot be written; nothing was synced.</source>
        <translation>%1 kann nicht geschrieben werden; nichts wurde abgeglichen.</translation>
    </message>
    <message>
        <source>%1 is kept the same as the address book %2, not %3; nothing was synced.</source>
        <translation>%1 wird mit dem Adressbuch %2 abgeglichen, nicht mit %3; nichts wurde abgeglichen.</translation>
    </message>
    <message>
        <source>address book %1; give it as --url to skip the search next time</source>
        <translation>Adressbuch %1; geben Sie es mit --url an, dann entfällt beim nächsten Mal die Suche</translation>
    </message>
    <message>
        <source>%1 became a contact group on the server; the person here was left as they were</source>
        <translation>%1 ist auf dem Server zu einer Kontaktgruppe geworden; die Person hier blieb, wie sie war</translation>
    </message>
    <message>
        <source>This sync would delete %1 of the %2 cards of the address book %3, as their people are gone from the file; nothing was changed. If they were deleted on purpose, run the sync again with --allow-mass-delete.</source>
        <translation>Dieser Abgleich würde %1 der %2 Karten des Adressbuchs %3 löschen, da ihre Personen nicht mehr in der Datei sind; nichts wurde geändert. Wurden sie absichtlich gelöscht, starten Sie den Abgleich erneut mit --allow-mass-delete.</translation>
    </message>
    <message>
        <source>not received: %1; the server did not give its card this time, it is asked for again next run</source>
        <translation>nicht empfangen: %1; der Server hat die Karte diesmal nicht geliefert, sie wird beim nächsten Abgleich erneut angefragt</translation>
    </message>
    <message>
        <source>not sent: %1; the card at %2 kept changing while it was sent, it is tried again next run</source>
        <translation>nicht gesendet: %1; die Karte unter %2 hat sich beim Senden immer wieder geändert, sie wird beim nächsten Abgleich erneut versucht</translation>
    </message>
    <message>
        <source>not sent: %1; the server refused the card at %2 (%3)</source>
        <translation>nicht gesendet: %1; der Server hat die Karte unter %2 abgelehnt (%3)</translation>
    </message>
    <message>
        <source>This sync would delete %1 of the %2 people here, as the address book %3 no longer lists their cards; nothing was changed. If they were deleted there on purpose, run the sync again with --allow-mass-delete.</source>
        <translation>Dieser Abgleich würde %1 der %2 Personen hier löschen, da das Adressbuch %3 ihre Karten nicht mehr aufführt; nichts wurde geändert. Wurden sie dort absichtlich gelöscht, starten Sie den Abgleich erneut mit --allow-mass-delete.</translation>
    </message>
    <message>
        <source>%1: control characters no server can store were left out of %2, here too</source>
        <translation>%1: Steuerzeichen, die kein Server speichern kann, wurden aus %2 weggelassen, auch hier</translation>
    </message>
    <message>
        <source>not sent: %1 is too large for a card (%2); the person here was left as they were</source>
        <translation>nicht gesendet: %1 ist zu groß für eine Karte (%2); die Person hier blieb, wie sie war</translation>
    </message>
    <message>
        <source>paired %1 with the card at %2; their details differ and were left as they are on each side</source>
        <translation>%1 mit der Karte unter %2 zusammengeführt; ihre Angaben unterscheiden sich und blieben auf beiden Seiten, wie sie sind</translation>
    </message>
    <message>
        <source>would receive %1</source>
        <translation>würde empfangen: %1</translation>
    </message>
    <message>
        <source>would delete here %1</source>
        <translation>würde hier löschen: %1</translation>
    </message>
    <message>
        <source>would send %1</source>
        <translation>würde senden: %1</translation>
    </message>
    <message>
        <source>would delete on the server %1</source>
        <translation>würde auf dem Server löschen: %1</translation>
    </message>
    <message>
        <source>kept %1: the server confirmed their card at %2 but has never listed it, so its absence there is no delete</source>
        <translation>%1 behalten: der Server hat die Karte unter %2 bestätigt, aber nie aufgeführt; dass sie dort fehlt, ist keine Löschung</translation>
    </message>
    <message>
        <source>paired %1 with the card at %2, which holds the same UID</source>
        <translation>%1 mit der Karte unter %2 gepaart, die dieselbe UID trägt</translation>
    </message>
</context>
<context>
    <name>VCardReader</name>
    <message>
        <source>version %1 is not one this program reads</source>
        <translation>Version %1 kann dieses Programm nicht lesen</translation>
    </message>
    <message>
        <source>the card has no name (N or FN)</source>
        <translation>die Karte hat keinen Namen (N oder FN)</translation>
    </message>
    <message>
        <source>a comment line</source>
        <translation>eine Kommentarzeile</translation>
    </message>
    <message>
        <source>the line has no &apos;:&apos;</source>
        <translation>die Zeile hat kein „:“</translation>
    </message>
    <message>
        <source>the card has no END:VCARD</source>
        <translation>die Karte hat kein END:VCARD</translation>
    </message>
    <message>
        <source>the line is longer than 16 MB</source>
        <translation>die Zeile ist länger als 16 MB</translation>
    </message>
    <message>
        <source>the card is a contact group, not a person</source>
        <translation>die Karte ist eine Kontaktgruppe, keine Person</translation>
    </message>
</context>
</TS>
