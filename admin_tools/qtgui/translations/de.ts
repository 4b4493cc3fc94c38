<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AVBasesIntegrityCheckFailedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
</context>
<context>
    <name>AVBasesRollbackErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>BackupCopyNotFound</source>
        <translation>Sicherungskopie nicht gefunden</translation>
    </message>
    <message>
        <source>BackupCopyCorrupted</source>
        <translation>Sicherungskopie beschädigt</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>E/A-Fehler</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
</context>
<context>
    <name>AboutDialogUI</name>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Brimvault Sentinel for Linux workstations.
Copyright © Brimvault. All rights reserved.</source>
        <translation>Brimvault Sentinel für Linux-Arbeitsplätze.
© Brimvault. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>This program is protected by copyright law and international treaties. Copying or distributing this program, or any part of it, without the permission of the copyright holder is prohibited.</source>
        <translation>Dieses Programm ist durch Urheberrecht und internationale Verträge geschützt. Das Kopieren oder Verbreiten des Programms oder eines Teils davon ohne Erlaubnis des Rechteinhabers ist untersagt.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DangerLevel</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>DashBoard</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>No manual found for current language.</source>
        <translation>Für die aktuelle Sprache wurde kein Handbuch gefunden.</translation>
    </message>
    <message>
        <source>Failed to start manual browser.</source>
        <translation>Der Browser für das Handbuch konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>%1 sec</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n Stunde</numerusform>
            <numerusform>%n Stunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n Tag</numerusform>
            <numerusform>%n Tage</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 mon</source>
        <translation>%1 Mon.</translation>
    </message>
    <message>
        <source>Start </source>
        <translation>Start </translation>
    </message>
    <message>
        <source>on Anti-Virus startup</source>
        <translation>mit dem Virenschutz</translation>
    </message>
    <message>
        <source>after bases update</source>
        <translation>nach dem Datenbank-Update</translation>
    </message>
    <message>
        <source>Next start: </source>
        <translation>Nächster Start: </translation>
    </message>
    <message>
        <source>OAS task is not started</source>
        <translation>Der Echtzeitschutz ist nicht gestartet</translation>
    </message>
    <message>
        <source>OAS task is suspended</source>
        <translation>Der Echtzeitschutz ist angehalten</translation>
    </message>
    <message>
        <source>Anti-Virus service does not answer</source>
        <translation>Der Virenschutzdienst antwortet nicht</translation>
    </message>
    <message>
        <source>Anti-Virus is not started</source>
        <translation>Der Virenschutz ist nicht gestartet</translation>
    </message>
    <message>
        <source>Anti-Virus bases are not installed</source>
        <translation>Die Antiviren-Datenbanken sind nicht installiert</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Die Antiviren-Datenbanken sind völlig veraltet</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Die Antiviren-Datenbanken sind veraltet</translation>
    </message>
    <message>
        <source>Insufficient free space in quarantine</source>
        <translation>Zu wenig Platz in der Quarantäne</translation>
    </message>
    <message>
        <source>Your computer is protected</source>
        <translation>Ihr Computer ist geschützt</translation>
    </message>
    <message>
        <source>Brimvault Sentinel is about to close</source>
        <translation>Brimvault Sentinel wird beendet</translation>
    </message>
    <message>
        <source>No system tray found. Closing this window will exit application. Do you want to quit?</source>
        <translation>Kein Systembereich gefunden. Das Schließen dieses Fensters beendet die Anwendung. Beenden?</translation>
    </message>
    <message>
        <source>The statistics are incomplete</source>
        <translation>Die Statistik ist unvollständig</translation>
    </message>
</context>
<context>
    <name>DetectCertainty</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Sicher</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Suspicion</source>
        <translation>Verdacht</translation>
    </message>
</context>
<context>
    <name>FSName</name>
    <message>
        <source>any</source>
        <translation>beliebig</translation>
    </message>
    <message>
        <source>smb</source>
        <translation>smb</translation>
    </message>
    <message>
        <source>nfs</source>
        <translation>nfs</translation>
    </message>
</context>
<context>
    <name>FSType</name>
    <message>
        <source>Local</source>
        <translation>Lokal</translation>
    </message>
    <message>
        <source>Mounted</source>
        <translation>Eingehängt</translation>
    </message>
    <message>
        <source>Shared</source>
        <translation>Freigegeben</translation>
    </message>
    <message>
        <source>AllRemotelyMounted</source>
        <translation>Alle entfernt eingehängten</translation>
    </message>
    <message>
        <source>AllShared</source>
        <translation>Alle freigegebenen</translation>
    </message>
</context>
<context>
    <name>LogTab</name>
    <message>
        <source>Saving the event log…</source>
        <translation>Das Ereignisprotokoll wird gespeichert…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Records %1 - %2 of %3</source>
        <translation>Einträge %1 - %2 von %3</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Couldn&apos;t save log to file %1</source>
        <translation>Das Protokoll konnte nicht in der Datei %1 gespeichert werden</translation>
    </message>
    <message>
        <source>Reading the event log…</source>
        <translation>Das Ereignisprotokoll wird gelesen…</translation>
    </message>
</context>
<context>
    <name>LogTabUI</name>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>Current week</source>
        <translation>Aktuelle Woche</translation>
    </message>
    <message>
        <source>Current month</source>
        <translation>Aktueller Monat</translation>
    </message>
    <message>
        <source>All events</source>
        <translation>Alle Ereignisse</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Kritisch</translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation>Warnungen</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>100 records per page</source>
        <translation>100 Einträge pro Seite</translation>
    </message>
    <message>
        <source>500 records per page</source>
        <translation>500 Einträge pro Seite</translation>
    </message>
    <message>
        <source>1000 records per page</source>
        <translation>1000 Einträge pro Seite</translation>
    </message>
    <message>
        <source>Show all records</source>
        <translation>Alle Einträge anzeigen</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Severity</source>
        <translation>Schweregrad</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Aufgabe</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Ereignis</translation>
    </message>
</context>
<context>
    <name>LogTableWidget</name>
    <message>
        <source>Save log as</source>
        <translation>Protokoll speichern unter</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>In die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Save log to file</source>
        <translation>Protokoll in Datei speichern</translation>
    </message>
    <message>
        <source>Refresh log</source>
        <translation>Protokoll aktualisieren</translation>
    </message>
</context>
<context>
    <name>MainWindowUI</name>
    <message>
        <source>Brimvault Sentinel</source>
        <translation>Brimvault Sentinel</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Hilfe &lt;/a&gt;</translation>
    </message>
    <message>
        <source>|</source>
        <translation>|</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Manual &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Handbuch &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Protection</source>
        <translation>Schutz</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Event log</source>
        <translation>Ereignisprotokoll</translation>
    </message>
</context>
<context>
    <name>ModuleNotDownloadedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Modul nicht gefunden</translation>
    </message>
    <message>
        <source>InvalidSignature</source>
        <translation>Ungültige Signatur</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Ordner kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Fehler bei einer Dateioperation</translation>
    </message>
    <message>
        <source>DataCorrupted</source>
        <translation>Daten beschädigt</translation>
    </message>
    <message>
        <source>ConnectionReset</source>
        <translation>Verbindung zurückgesetzt</translation>
    </message>
    <message>
        <source>TimeOut</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>E/A-Fehler</translation>
    </message>
</context>
<context>
    <name>ModuleNotRetranslatedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Modul nicht gefunden</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Ordner kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Fehler bei einer Dateioperation</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>E/A-Fehler</translation>
    </message>
</context>
<context>
    <name>OASTaskErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>IncorrectUser</source>
        <translation>Falscher Benutzer</translation>
    </message>
    <message>
        <source>IncorrectGroup</source>
        <translation>Falsche Gruppe</translation>
    </message>
    <message>
        <source>IncorrectPath</source>
        <translation>Falscher Pfad</translation>
    </message>
    <message>
        <source>InterceptorNotFound</source>
        <translation>Interceptor nicht gefunden</translation>
    </message>
</context>
<context>
    <name>ODSTaskErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>IncorrectPath</source>
        <translation>Falscher Pfad</translation>
    </message>
</context>
<context>
    <name>ObjectActionsCompletedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Cured</source>
        <translation>Desinfiziert</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Entfernt</translation>
    </message>
    <message>
        <source>Quarantined</source>
        <translation>In Quarantäne verschoben</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Übersprungen</translation>
    </message>
    <message>
        <source>AllActionsFailed</source>
        <translation>Alle Aktionen fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>ObjectNotDisinfectedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Interner Fehler</translation>
    </message>
    <message>
        <source>ObjectIOError</source>
        <translation>E/A-Fehler beim Objekt</translation>
    </message>
    <message>
        <source>ObjectReadOnly</source>
        <translation>Objekt schreibgeschützt</translation>
    </message>
    <message>
        <source>SystemError</source>
        <translation>Systemfehler</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>OutOfSpace</source>
        <translation>Nicht genügend Speicherplatz</translation>
    </message>
    <message>
        <source>ObjectCorrupted</source>
        <translation>Objekt beschädigt</translation>
    </message>
    <message>
        <source>ObjectNotFound</source>
        <translation>Objekt nicht gefunden</translation>
    </message>
    <message>
        <source>ExcludedByTime</source>
        <translation>Durch das Zeitlimit ausgeschlossen</translation>
    </message>
    <message>
        <source>ObjectNotCurable</source>
        <translation>Objekt nicht desinfizierbar</translation>
    </message>
</context>
<context>
    <name>ObjectNotProcessedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Verschlüsselt</translation>
    </message>
    <message>
        <source>PwdProtected</source>
        <translation>Kennwortgeschützt</translation>
    </message>
    <message>
        <source>ExcludedByMaxSize</source>
        <translation>Durch die Maximalgröße ausgeschlossen</translation>
    </message>
    <message>
        <source>ExcludedByType</source>
        <translation>Durch den Typ ausgeschlossen</translation>
    </message>
    <message>
        <source>ExcludedByExcludeMasks</source>
        <translation>Durch Ausschlussmasken ausgeschlossen</translation>
    </message>
    <message>
        <source>ExcludedByTime</source>
        <translation>Durch das Zeitlimit ausgeschlossen</translation>
    </message>
    <message>
        <source>ExcludedByExcludeThreats</source>
        <translation>Durch ausgeschlossene Bedrohungen ausgeschlossen</translation>
    </message>
</context>
<context>
    <name>ObjectProcessingErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Interner Fehler</translation>
    </message>
    <message>
        <source>ObjectIOError</source>
        <translation>E/A-Fehler beim Objekt</translation>
    </message>
    <message>
        <source>ObjectReadOnly</source>
        <translation>Objekt schreibgeschützt</translation>
    </message>
    <message>
        <source>SystemError</source>
        <translation>Systemfehler</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>OutOfSpace</source>
        <translation>Nicht genügend Speicherplatz</translation>
    </message>
    <message>
        <source>ObjectCorrupted</source>
        <translation>Objekt beschädigt</translation>
    </message>
    <message>
        <source>ObjectNotFound</source>
        <translation>Objekt nicht gefunden</translation>
    </message>
    <message>
        <source>ObjectCantBeDeleted</source>
        <translation>Objekt kann nicht gelöscht werden</translation>
    </message>
</context>
<context>
    <name>ProtectionTab</name>
    <message>
        <source>%1% completed</source>
        <translation>%1% erledigt</translation>
    </message>
    <message>
        <source>Updated %1 ago</source>
        <translation>Vor %1 aktualisiert</translation>
    </message>
    <message>
        <source>Not accomplished yet</source>
        <translation>Noch nicht ausgeführt</translation>
    </message>
    <message>
        <source>Anti-Virus bases are not installed</source>
        <translation>Die Antiviren-Datenbanken sind nicht installiert</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Die Antiviren-Datenbanken sind völlig veraltet</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Die Antiviren-Datenbanken sind veraltet</translation>
    </message>
    <message>
        <source>Anti-Virus bases are up to date</source>
        <translation>Die Antiviren-Datenbanken sind aktuell</translation>
    </message>
    <message>
        <source>Completed &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; ago</source>
        <translation>Vor &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; abgeschlossen</translation>
    </message>
    <message>
        <source>Stopped &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; ago</source>
        <translation>Vor &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; beendet</translation>
    </message>
    <message>
        <source>Suspended &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; ago</source>
        <translation>Vor &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; angehalten</translation>
    </message>
    <message>
        <source>Stopped %1 ago</source>
        <translation>Vor %1 beendet</translation>
    </message>
    <message>
        <source>Error occured during the last scan</source>
        <translation>Bei der letzten Prüfung ist ein Fehler aufgetreten</translation>
    </message>
    <message>
        <source>Scan has not been performed</source>
        <translation>Die Prüfung wurde nicht ausgeführt</translation>
    </message>
    <message numerus="yes">
        <source>&lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%n threat(s)&lt;/a&gt; has been detected during the last scan</source>
        <translation>
            <numerusform>&lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%n Bedrohung&lt;/a&gt; bei der letzten Prüfung gefunden</numerusform>
            <numerusform>&lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%n Bedrohungen&lt;/a&gt; bei der letzten Prüfung gefunden</numerusform>
        </translation>
    </message>
    <message>
        <source>No threats detected during the last scan</source>
        <translation>Bei der letzten Prüfung wurden keine Bedrohungen gefunden</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Couldn&apos;t get update task</source>
        <translation>Die Aktualisierungsaufgabe ist nicht erreichbar</translation>
    </message>
    <message>
        <source>Couldn&apos;t get ODS task</source>
        <translation>Die Prüfaufgabe ist nicht erreichbar</translation>
    </message>
    <message>
        <source>Task started %1 ago</source>
        <translation>Aufgabe vor %1 gestartet</translation>
    </message>
    <message>
        <source>Couldn&apos;t resume task</source>
        <translation>Die Aufgabe konnte nicht fortgesetzt werden</translation>
    </message>
    <message>
        <source>Couldn&apos;t resume ODS task</source>
        <translation>Die Prüfung konnte nicht fortgesetzt werden</translation>
    </message>
    <message>
        <source>Couldn&apos;t stop ODS task</source>
        <translation>Die Prüfung konnte nicht beendet werden</translation>
    </message>
    <message>
        <source>Couldn&apos;t start ODS task</source>
        <translation>Die Prüfung konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>Couldn&apos;t start update task</source>
        <translation>Die Aktualisierung konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Suspend</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Couldn&apos;t resume task %1</source>
        <translation>Die Aufgabe %1 konnte nicht fortgesetzt werden</translation>
    </message>
    <message>
        <source>Couldn&apos;t suspend task %1</source>
        <translation>Die Aufgabe %1 konnte nicht angehalten werden</translation>
    </message>
    <message>
        <source>Couldn&apos;t stop task %1</source>
        <translation>Die Aufgabe %1 konnte nicht beendet werden</translation>
    </message>
    <message>
        <source>task &quot;%1&quot;</source>
        <translation>Aufgabe „%1“</translation>
    </message>
    <message>
        <source>The state of the bases is unknown: the statistics are incomplete</source>
        <translation>Zustand der Datenbanken unbekannt: Die Statistik ist unvollständig</translation>
    </message>
    <message>
        <source>The results of the last scan are unknown: the statistics are incomplete</source>
        <translation>Ergebnis der letzten Prüfung unbekannt: Die Statistik ist unvollständig</translation>
    </message>
</context>
<context>
    <name>ProtectionTabUI</name>
    <message>
        <source>Entire system scan</source>
        <translation>Vollständige Systemprüfung</translation>
    </message>
    <message>
        <source>Selected files scan</source>
        <translation>Prüfung ausgewählter Dateien</translation>
    </message>
    <message>
        <source>Update bases</source>
        <translation>Datenbanken aktualisieren</translation>
    </message>
    <message>
        <source>Active and scheduled tasks</source>
        <translation>Aktive und geplante Aufgaben</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Aufgabe</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Schedule</source>
        <translation>Zeitplan</translation>
    </message>
    <message>
        <source>Suspend</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Quarantine scan</source>
        <translation>Quarantäneprüfung</translation>
    </message>
</context>
<context>
    <name>QtguiApplication</name>
    <message>
        <source>Scanning the selected files...</source>
        <translation>Die ausgewählten Dateien werden geprüft...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Brimvault Sentinel already running</source>
        <translation>Brimvault Sentinel läuft bereits</translation>
    </message>
    <message>
        <source>Nothing to scan</source>
        <translation>Nichts zu prüfen</translation>
    </message>
    <message>
        <source>No files found to scan</source>
        <translation>Keine Dateien zum Prüfen gefunden</translation>
    </message>
    <message>
        <source>Scan error</source>
        <translation>Prüffehler</translation>
    </message>
    <message>
        <source>Selected files scan failed: %1</source>
        <translation>Die Prüfung der ausgewählten Dateien ist fehlgeschlagen: %1</translation>
    </message>
</context>
<context>
    <name>RestartScanDialogUI</name>
    <message>
        <source>Resume scan</source>
        <translation>Untersuchung fortsetzen</translation>
    </message>
    <message>
        <source>System check will be started from the place
it was previously stopped</source>
        <translation>Die Systemuntersuchung wird an der Stelle fortgesetzt,
an der sie angehalten wurde</translation>
    </message>
    <message>
        <source>Restart scan</source>
        <translation>Untersuchung neu starten</translation>
    </message>
    <message>
        <source>System check will be started from scratch
</source>
        <translation>Die Systemuntersuchung beginnt von vorn
</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>RotateReason</name>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
</context>
<context>
    <name>ScanAreaDialog</name>
    <message>
        <source>Failed to get custom scan settings</source>
        <translation>Die Einstellungen der Prüfung sind nicht lesbar</translation>
    </message>
    <message>
        <source>Inaccessible</source>
        <translation>Nicht erreichbar</translation>
    </message>
    <message>
        <source>Symlink</source>
        <translation>Symbolischer Link</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Invalid URL</source>
        <translation>Ungültige URL</translation>
    </message>
    <message>
        <source>URL scheme &quot;%1&quot; not supported</source>
        <translation>Das URL-Schema „%1“ wird nicht unterstützt</translation>
    </message>
    <message>
        <source>Failed to set custom scan settings</source>
        <translation>Die Einstellungen der Prüfung konnten nicht gespeichert werden</translation>
    </message>
    <message>
        <source>System error. Please try again later.</source>
        <translation>Systemfehler. Bitte später erneut versuchen.</translation>
    </message>
    <message>
        <source>Task already started. Please try again later.</source>
        <translation>Die Aufgabe läuft bereits. Bitte später erneut versuchen.</translation>
    </message>
    <message>
        <source>Couldn&apos;t start custom scan task</source>
        <translation>Die Prüfung konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>Starting the custom scan…</source>
        <translation>Die Prüfung wird gestartet…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>ScanAreaDialogUI</name>
    <message>
        <source>Scan area</source>
        <translation>Prüfbereich</translation>
    </message>
    <message>
        <source>Drag and drop files or folders here
and select objects to scan</source>
        <translation>Dateien oder Ordner hierher ziehen
und die zu prüfenden Objekte wählen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Hilfe &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Prüfen</translation>
    </message>
</context>
<context>
    <name>ScanAreaFileDialog</name>
    <message>
        <source>Select files for adding to scan area</source>
        <translation>Dateien für den Prüfbereich wählen</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Wählen</translation>
    </message>
</context>
<context>
    <name>ScanResultsDialog</name>
    <message>
        <source>Scan results</source>
        <translation>Untersuchungsergebnisse</translation>
    </message>
    <message>
        <source> for </source>
        <translation> für </translation>
    </message>
</context>
<context>
    <name>ScanResultsDialogUI</name>
    <message>
        <source>Scan results</source>
        <translation>Untersuchungsergebnisse</translation>
    </message>
    <message>
        <source>Total scanned</source>
        <translation>Insgesamt untersucht</translation>
    </message>
    <message>
        <source>Infected objects</source>
        <translation>Infizierte Objekte</translation>
    </message>
    <message>
        <source>Riskware objects</source>
        <translation>Riskware-Objekte</translation>
    </message>
    <message>
        <source>Suspicious objects</source>
        <translation>Verdächtige Objekte</translation>
    </message>
    <message>
        <source>Objects disinfected</source>
        <translation>Desinfizierte Objekte</translation>
    </message>
    <message>
        <source>Objects not disinfected</source>
        <translation>Nicht desinfizierte Objekte</translation>
    </message>
    <message>
        <source>Threats found</source>
        <translation>Gefundene Bedrohungen</translation>
    </message>
    <message>
        <source>Objects quarantined</source>
        <translation>In Quarantäne verschoben</translation>
    </message>
    <message>
        <source>Objects deleted</source>
        <translation>Gelöschte Objekte</translation>
    </message>
    <message>
        <source>Object processing errors</source>
        <translation>Verarbeitungsfehler</translation>
    </message>
    <message>
        <source>Password protected objects</source>
        <translation>Kennwortgeschützte Objekte</translation>
    </message>
    <message>
        <source>Corrupted objects</source>
        <translation>Beschädigte Objekte</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Hilfe &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>System tray doesn&apos;t support baloon messages</source>
        <translation>Der Infobereich unterstützt keine Sprechblasen</translation>
    </message>
</context>
<context>
    <name>SettingsDialogUI</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Pop up events notifications:</source>
        <translation>Ereignisse als Popup melden:</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Deaktivieren</translation>
    </message>
    <message>
        <source>Critical only</source>
        <translation>Nur kritische</translation>
    </message>
    <message>
        <source>Warnings and critical</source>
        <translation>Warnungen und kritische</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>File scan</source>
        <translation>Dateiuntersuchung</translation>
    </message>
    <message>
        <source>Bases update</source>
        <translation>Datenbank-Update</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Sonstige</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Hilfe &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Severity</name>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Kritisch</translation>
    </message>
</context>
<context>
    <name>StatisticsTab</name>
    <message>
        <source>Not found</source>
        <translation>Keine gefunden</translation>
    </message>
    <message>
        <source>Not known: the statistics are incomplete</source>
        <translation>Unbekannt: Die Statistik ist unvollständig</translation>
    </message>
</context>
<context>
    <name>StatisticsTabUI</name>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Total scanned</source>
        <translation>Insgesamt untersucht</translation>
    </message>
    <message>
        <source>Infected objects</source>
        <translation>Infizierte Objekte</translation>
    </message>
    <message>
        <source>Riskware objects</source>
        <translation>Riskware-Objekte</translation>
    </message>
    <message>
        <source>Suspicious objects</source>
        <translation>Verdächtige Objekte</translation>
    </message>
    <message>
        <source>Objects disinfected</source>
        <translation>Desinfizierte Objekte</translation>
    </message>
    <message>
        <source>Objects not disinfected</source>
        <translation>Nicht desinfizierte Objekte</translation>
    </message>
    <message>
        <source>Threats found</source>
        <translation>Gefundene Bedrohungen</translation>
    </message>
    <message>
        <source>Objects quarantined</source>
        <translation>In Quarantäne verschobene Objekte</translation>
    </message>
    <message>
        <source>Objects deleted</source>
        <translation>Gelöschte Objekte</translation>
    </message>
    <message>
        <source>Object processing errors</source>
        <translation>Fehler bei der Objektverarbeitung</translation>
    </message>
    <message>
        <source>Password protected objects</source>
        <translation>Kennwortgeschützte Objekte</translation>
    </message>
    <message>
        <source>Corrupted objects</source>
        <translation>Beschädigte Objekte</translation>
    </message>
    <message>
        <source>TOP 10 Viruses</source>
        <translation>Die 10 häufigsten Viren</translation>
    </message>
    <message>
        <source>The statistics are incomplete: the product could not store some counts in them.</source>
        <translation>Die Statistik ist unvollständig: Das Produkt konnte einige Zählwerte nicht darin speichern.</translation>
    </message>
</context>
<context>
    <name>TaskState</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Beendet</translation>
    </message>
    <message>
        <source>Stopping</source>
        <translation>Wird beendet</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>Wird gestartet</translation>
    </message>
    <message>
        <source>Suspended</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Suspending</source>
        <translation>Wird angehalten</translation>
    </message>
    <message>
        <source>Resumed</source>
        <translation>Fortgesetzt</translation>
    </message>
    <message>
        <source>Resuming</source>
        <translation>Wird fortgesetzt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>TaskStateReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Produkt</translation>
    </message>
    <message>
        <source>Scheduler</source>
        <translation>Zeitplaner</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Interner Fehler</translation>
    </message>
    <message>
        <source>Completion</source>
        <translation>Abschluss</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Click icon to open Brimvault Sentinel</source>
        <translation>Klicken Sie auf das Symbol, um Brimvault Sentinel zu öffnen</translation>
    </message>
    <message>
        <source>Brimvault Sentinel</source>
        <translation>Brimvault Sentinel</translation>
    </message>
    <message>
        <source>Full scan</source>
        <translation>Vollständige Untersuchung</translation>
    </message>
    <message>
        <source>Update databases</source>
        <translation>Datenbanken aktualisieren</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Kritisch</translation>
    </message>
</context>
<context>
    <name>UpdateErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>UrlsExhausted</source>
        <translation>Alle Update-Adressen ausgeschöpft</translation>
    </message>
    <message>
        <source>InvalidConfig</source>
        <translation>Ungültige Konfiguration</translation>
    </message>
    <message>
        <source>InvalidSignature</source>
        <translation>Ungültige Signatur</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Ordner kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Fehler bei einer Dateioperation</translation>
    </message>
    <message>
        <source>DataCorrupted</source>
        <translation>Daten beschädigt</translation>
    </message>
    <message>
        <source>ConnectionReset</source>
        <translation>Verbindung zurückgesetzt</translation>
    </message>
    <message>
        <source>TimeOut</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>ProxyAuthError</source>
        <translation>Authentifizierungsfehler am Proxy</translation>
    </message>
    <message>
        <source>ServerAuthError</source>
        <translation>Authentifizierungsfehler am Server</translation>
    </message>
    <message>
        <source>HostNotFound</source>
        <translation>Host nicht gefunden</translation>
    </message>
    <message>
        <source>ServerBusy</source>
        <translation>Server ausgelastet</translation>
    </message>
    <message>
        <source>ConnectionError</source>
        <translation>Verbindungsfehler</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Modul nicht gefunden</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>E/A-Fehler</translation>
    </message>
</context>
<context>
    <name>UpdateSourceNotSelectedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>HostNotFound</source>
        <translation>Host nicht gefunden</translation>
    </message>
    <message>
        <source>ProxyAuthError</source>
        <translation>Authentifizierungsfehler am Proxy</translation>
    </message>
    <message>
        <source>ServerAuthError</source>
        <translation>Authentifizierungsfehler am Server</translation>
    </message>
    <message>
        <source>CantConnectServer</source>
        <translation>Keine Verbindung zum Server möglich</translation>
    </message>
    <message>
        <source>CantConnectProxy</source>
        <translation>Keine Verbindung zum Proxy möglich</translation>
    </message>
    <message>
        <source>ZRConnectionRefused</source>
        <translation>Verbindung vom Administrationsserver abgelehnt</translation>
    </message>
    <message>
        <source>ZRServerBusy</source>
        <translation>Administrationsserver ausgelastet</translation>
    </message>
    <message>
        <source>ZRConnectionError</source>
        <translation>Verbindungsfehler zum Administrationsserver</translation>
    </message>
    <message>
        <source>ZRHostlinkError</source>
        <translation>Kommunikationsfehler mit dem Administrationsserver</translation>
    </message>
    <message>
        <source>ZRServerError</source>
        <translation>Fehler des Administrationsservers</translation>
    </message>
</context>
<context>
    <name>VerdictType</name>
    <message>
        <source>Undefined</source>
        <translation>Undefiniert</translation>
    </message>
    <message>
        <source>Riskware</source>
        <translation>Riskware</translation>
    </message>
    <message>
        <source>Pornware</source>
        <translation>Pornware</translation>
    </message>
    <message>
        <source>Adware</source>
        <translation>Adware</translation>
    </message>
    <message>
        <source>Malware</source>
        <translation>Schadsoftware</translation>
    </message>
    <message>
        <source>Trojware</source>
        <translation>Trojaner</translation>
    </message>
    <message>
        <source>Virware</source>
        <translation>Virus</translation>
    </message>
</context>
<context>
    <name>VigilManagerMessage</name>
    <message>
        <source>bases date: %1</source>
        <translation>Datum der Datenbanken: %1</translation>
    </message>
    <message>
        <source>days passed: %1</source>
        <translation>vergangene Tage: %1</translation>
    </message>
    <message>
        <source>update url: %1</source>
        <translation>Update-URL: %1</translation>
    </message>
    <message>
        <source>reason: %1</source>
        <translation>Grund: %1</translation>
    </message>
    <message>
        <source>module name: %1</source>
        <translation>Modulname: %1</translation>
    </message>
    <message>
        <source>task ID: %1</source>
        <translation>Aufgaben-ID: %1</translation>
    </message>
    <message>
        <source>previous task state: %1</source>
        <translation>vorheriger Aufgabenstatus: %1</translation>
    </message>
    <message>
        <source>current task state: %1</source>
        <translation>aktueller Aufgabenstatus: %1</translation>
    </message>
    <message>
        <source>change reason: %1</source>
        <translation>Grund der Änderung: %1</translation>
    </message>
    <message>
        <source>object: %1</source>
        <translation>Objekt: %1</translation>
    </message>
    <message>
        <source>packer: %1</source>
        <translation>Packer: %1</translation>
    </message>
    <message>
        <source>threat name: %1</source>
        <translation>Name der Bedrohung: %1</translation>
    </message>
    <message>
        <source>verdict: %1</source>
        <translation>Einstufung: %1</translation>
    </message>
    <message>
        <source>danger level: %1</source>
        <translation>Gefahrenstufe: %1</translation>
    </message>
    <message>
        <source>detect certainty: %1</source>
        <translation>Erkennungssicherheit: %1</translation>
    </message>
    <message>
        <source>result: %1</source>
        <translation>Ergebnis: %1</translation>
    </message>
    <message>
        <source>info: %1</source>
        <translation>Informationen: %1</translation>
    </message>
    <message>
        <source>size: %1</source>
        <translation>Größe: %1</translation>
    </message>
    <message>
        <source>size limit: %1</source>
        <translation>Größenlimit: %1</translation>
    </message>
    <message>
        <source>soft size limit: %1</source>
        <translation>weiches Größenlimit: %1</translation>
    </message>
    <message>
        <source>date from: %1</source>
        <translation>Datum von: %1</translation>
    </message>
    <message>
        <source>date to: %1</source>
        <translation>Datum bis: %1</translation>
    </message>
    <message>
        <source>path: %1</source>
        <translation>Pfad: %1</translation>
    </message>
    <message>
        <source>event ID: %1</source>
        <translation>Ereignis-ID: %1</translation>
    </message>
    <message>
        <source>Zerhold</source>
        <translation>Zerhold</translation>
    </message>
    <message>
        <source>Anti-Virus bases attached</source>
        <translation>Antiviren-Datenbanken eingebunden</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Antiviren-Datenbanken sind veraltet</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Antiviren-Datenbanken sind völlig veraltet</translation>
    </message>
    <message>
        <source>Update source selected</source>
        <translation>Updatequelle ausgewählt</translation>
    </message>
    <message>
        <source>Update source NOT selected</source>
        <translation>Updatequelle NICHT ausgewählt</translation>
    </message>
    <message>
        <source>Nothing to update</source>
        <translation>Nichts zu aktualisieren</translation>
    </message>
    <message>
        <source>Module downloaded</source>
        <translation>Modul heruntergeladen</translation>
    </message>
    <message>
        <source>Module NOT downloaded</source>
        <translation>Modul NICHT heruntergeladen</translation>
    </message>
    <message>
        <source>Anti-Virus bases integrity check OK</source>
        <translation>Integritätsprüfung der Antiviren-Datenbanken erfolgreich</translation>
    </message>
    <message>
        <source>Anti-Virus bases integrity check failed</source>
        <translation>Integritätsprüfung der Antiviren-Datenbanken fehlgeschlagen</translation>
    </message>
    <message>
        <source>Module retranslated</source>
        <translation>Modul weitergegeben</translation>
    </message>
    <message>
        <source>Module NOT retranslated</source>
        <translation>Modul NICHT weitergegeben</translation>
    </message>
    <message>
        <source>Update error</source>
        <translation>Updatefehler</translation>
    </message>
    <message>
        <source>Retranslation error</source>
        <translation>Fehler bei der Weitergabe</translation>
    </message>
    <message>
        <source>Anti-Virus bases rollback completed</source>
        <translation>Rücksetzung der Antiviren-Datenbanken abgeschlossen</translation>
    </message>
    <message>
        <source>Anti-Virus bases rollback error</source>
        <translation>Fehler bei der Rücksetzung der Antiviren-Datenbanken</translation>
    </message>
    <message>
        <source>Anti-Virus bases applied</source>
        <translation>Antiviren-Datenbanken angewendet</translation>
    </message>
    <message>
        <source>Packed object detected</source>
        <translation>Gepacktes Objekt erkannt</translation>
    </message>
    <message>
        <source>Threat detected</source>
        <translation>Bedrohung erkannt</translation>
    </message>
    <message>
        <source>Object processed</source>
        <translation>Objekt verarbeitet</translation>
    </message>
    <message>
        <source>Object not processed</source>
        <translation>Objekt nicht verarbeitet</translation>
    </message>
    <message>
        <source>Object processing error</source>
        <translation>Fehler bei der Objektverarbeitung</translation>
    </message>
    <message>
        <source>Object disinfected</source>
        <translation>Objekt desinfiziert</translation>
    </message>
    <message>
        <source>Object not disinfected</source>
        <translation>Objekt nicht desinfiziert</translation>
    </message>
    <message>
        <source>Object deleted</source>
        <translation>Objekt gelöscht</translation>
    </message>
    <message>
        <source>Object blocked</source>
        <translation>Objekt blockiert</translation>
    </message>
    <message>
        <source>Object actions completed</source>
        <translation>Aktionen für das Objekt abgeschlossen</translation>
    </message>
    <message>
        <source>Task settings changed</source>
        <translation>Aufgabeneinstellungen geändert</translation>
    </message>
    <message>
        <source>Task state changed</source>
        <translation>Aufgabenstatus geändert</translation>
    </message>
    <message>
        <source>OAS task error</source>
        <translation>Fehler der Zugriffsscan-Aufgabe</translation>
    </message>
    <message>
        <source>ODS task error</source>
        <translation>Fehler der Bedarfsscan-Aufgabe</translation>
    </message>
    <message>
        <source>Application started</source>
        <translation>Anwendung gestartet</translation>
    </message>
    <message>
        <source>Application stopped</source>
        <translation>Anwendung beendet</translation>
    </message>
    <message>
        <source>Application settings changed</source>
        <translation>Anwendungseinstellungen geändert</translation>
    </message>
    <message>
        <source>Object added to quarantine</source>
        <translation>Objekt in Quarantäne verschoben</translation>
    </message>
    <message>
        <source>Object added to backup</source>
        <translation>Objekt in die Sicherung verschoben</translation>
    </message>
    <message>
        <source>Object removed from quarantine</source>
        <translation>Objekt aus der Quarantäne entfernt</translation>
    </message>
    <message>
        <source>Object removed from backup</source>
        <translation>Objekt aus der Sicherung entfernt</translation>
    </message>
    <message>
        <source>Object restored from quarantine</source>
        <translation>Objekt aus der Quarantäne wiederhergestellt</translation>
    </message>
    <message>
        <source>Object restored from backup</source>
        <translation>Objekt aus der Sicherung wiederhergestellt</translation>
    </message>
    <message>
        <source>Size limit reached</source>
        <translation>Größenlimit erreicht</translation>
    </message>
    <message>
        <source>Soft size limit reached</source>
        <translation>Weiches Größenlimit erreicht</translation>
    </message>
    <message>
        <source>Failed to add object to quarantine</source>
        <translation>Objekt konnte nicht in Quarantäne verschoben werden</translation>
    </message>
    <message>
        <source>Failed to add object to backup</source>
        <translation>Objekt konnte nicht in die Sicherung verschoben werden</translation>
    </message>
    <message>
        <source>Object curable</source>
        <translation>Objekt desinfizierbar</translation>
    </message>
    <message>
        <source>False detect</source>
        <translation>Fehlalarm</translation>
    </message>
    <message>
        <source>Object protected by password</source>
        <translation>Objekt kennwortgeschützt</translation>
    </message>
    <message>
        <source>Object corrupted</source>
        <translation>Objekt beschädigt</translation>
    </message>
    <message>
        <source>Events moved</source>
        <translation>Ereignisse verschoben</translation>
    </message>
    <message>
        <source>Events erased</source>
        <translation>Ereignisse gelöscht</translation>
    </message>
    <message>
        <source>Unknown event</source>
        <translation>Unbekanntes Ereignis</translation>
    </message>
    <message>
        <source>No files found to scan</source>
        <translation>Keine Dateien zum Untersuchen gefunden</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>Anti-Virus is not available. Please contact your system administrator.</source>
        <translation>Der Virenschutz ist nicht verfügbar. Bitte wenden Sie sich an Ihren Systemadministrator.</translation>
    </message>
    <message>
        <source>The events could not be read from the event log.</source>
        <translation>Die Ereignisse konnten nicht aus dem Ereignisprotokoll gelesen werden.</translation>
    </message>
</context>
</TS>
