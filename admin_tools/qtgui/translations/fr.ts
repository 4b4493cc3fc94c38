<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AVBasesIntegrityCheckFailedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
</context>
<context>
    <name>AVBasesRollbackErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>BackupCopyNotFound</source>
        <translation>Copie de sauvegarde introuvable</translation>
    </message>
    <message>
        <source>BackupCopyCorrupted</source>
        <translation>Copie de sauvegarde endommagée</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Erreur d&apos;entrée-sortie</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>Version : %1</translation>
    </message>
</context>
<context>
    <name>AboutDialogUI</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Brimvault Sentinel for Linux workstations.
Copyright © Brimvault. All rights reserved.</source>
        <translation>Brimvault Sentinel pour postes de travail Linux.
© Brimvault. Tous droits réservés.</translation>
    </message>
    <message>
        <source>This program is protected by copyright law and international treaties. Copying or distributing this program, or any part of it, without the permission of the copyright holder is prohibited.</source>
        <translation>Ce programme est protégé par la loi sur le droit d&apos;auteur et les traités internationaux. Toute copie ou diffusion de ce programme, en tout ou en partie, sans l&apos;autorisation du titulaire des droits est interdite.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>DangerLevel</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Élevé</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Moyen</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Faible</translation>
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
        <translation>Erreur</translation>
    </message>
    <message>
        <source>No manual found for current language.</source>
        <translation>Aucun manuel trouvé pour la langue actuelle.</translation>
    </message>
    <message>
        <source>Failed to start manual browser.</source>
        <translation>Impossible d&apos;ouvrir le manuel dans le navigateur.</translation>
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
            <numerusform>%n heure</numerusform>
            <numerusform>%n heures</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n jour</numerusform>
            <numerusform>%n jours</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 mon</source>
        <translation>%1 mois</translation>
    </message>
    <message>
        <source>Start </source>
        <translation>Démarrage </translation>
    </message>
    <message>
        <source>on Anti-Virus startup</source>
        <translation>au démarrage de l&apos;antivirus</translation>
    </message>
    <message>
        <source>after bases update</source>
        <translation>après la mise à jour des bases</translation>
    </message>
    <message>
        <source>Next start: </source>
        <translation>Prochain démarrage : </translation>
    </message>
    <message>
        <source>OAS task is not started</source>
        <translation>La protection permanente n&apos;est pas démarrée</translation>
    </message>
    <message>
        <source>OAS task is suspended</source>
        <translation>La protection permanente est suspendue</translation>
    </message>
    <message>
        <source>Anti-Virus service does not answer</source>
        <translation>Le service antivirus ne répond pas</translation>
    </message>
    <message>
        <source>Anti-Virus is not started</source>
        <translation>L&apos;antivirus n&apos;est pas démarré</translation>
    </message>
    <message>
        <source>Anti-Virus bases are not installed</source>
        <translation>Les bases antivirus ne sont pas installées</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Les bases antivirus sont totalement périmées</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Les bases antivirus sont périmées</translation>
    </message>
    <message>
        <source>Insufficient free space in quarantine</source>
        <translation>Espace insuffisant dans la quarantaine</translation>
    </message>
    <message>
        <source>Your computer is protected</source>
        <translation>Votre ordinateur est protégé</translation>
    </message>
    <message>
        <source>Brimvault Sentinel is about to close</source>
        <translation>Brimvault Sentinel va se fermer</translation>
    </message>
    <message>
        <source>No system tray found. Closing this window will exit application. Do you want to quit?</source>
        <translation>Aucune zone de notification trouvée. Fermer cette fenêtre quittera l&apos;application. Voulez-vous quitter ?</translation>
    </message>
    <message>
        <source>The statistics are incomplete</source>
        <translation>Les statistiques sont incomplètes</translation>
    </message>
</context>
<context>
    <name>DetectCertainty</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Certaine</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Suspicion</source>
        <translation>Soupçon</translation>
    </message>
</context>
<context>
    <name>FSName</name>
    <message>
        <source>any</source>
        <translation>toute</translation>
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
        <translation>Local</translation>
    </message>
    <message>
        <source>Mounted</source>
        <translation>Monté</translation>
    </message>
    <message>
        <source>Shared</source>
        <translation>Partagé</translation>
    </message>
    <message>
        <source>AllRemotelyMounted</source>
        <translation>Tous les montages distants</translation>
    </message>
    <message>
        <source>AllShared</source>
        <translation>Tous les partages</translation>
    </message>
</context>
<context>
    <name>LogTab</name>
    <message>
        <source>Saving the event log…</source>
        <translation>Enregistrement du journal des événements…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Records %1 - %2 of %3</source>
        <translation>Enregistrements %1 - %2 sur %3</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Couldn&apos;t save log to file %1</source>
        <translation>Impossible d&apos;enregistrer le journal dans le fichier %1</translation>
    </message>
    <message>
        <source>Reading the event log…</source>
        <translation>Lecture du journal des événements…</translation>
    </message>
</context>
<context>
    <name>LogTabUI</name>
    <message>
        <source>All</source>
        <translation>Toutes</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Aujourd&apos;hui</translation>
    </message>
    <message>
        <source>Current week</source>
        <translation>Semaine en cours</translation>
    </message>
    <message>
        <source>Current month</source>
        <translation>Mois en cours</translation>
    </message>
    <message>
        <source>All events</source>
        <translation>Tous les événements</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Critiques</translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation>Avertissements</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>100 records per page</source>
        <translation>100 enregistrements par page</translation>
    </message>
    <message>
        <source>500 records per page</source>
        <translation>500 enregistrements par page</translation>
    </message>
    <message>
        <source>1000 records per page</source>
        <translation>1000 enregistrements par page</translation>
    </message>
    <message>
        <source>Show all records</source>
        <translation>Afficher tous les enregistrements</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Severity</source>
        <translation>Gravité</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Tâche</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Événement</translation>
    </message>
</context>
<context>
    <name>LogTableWidget</name>
    <message>
        <source>Save log as</source>
        <translation>Enregistrer le journal sous</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>Copier dans le presse-papiers</translation>
    </message>
    <message>
        <source>Save log to file</source>
        <translation>Enregistrer le journal dans un fichier</translation>
    </message>
    <message>
        <source>Refresh log</source>
        <translation>Actualiser le journal</translation>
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
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Aide &lt;/a&gt;</translation>
    </message>
    <message>
        <source>|</source>
        <translation>|</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Manual &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Manuel &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Protection</source>
        <translation>Protection</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistiques</translation>
    </message>
    <message>
        <source>Event log</source>
        <translation>Journal des événements</translation>
    </message>
</context>
<context>
    <name>ModuleNotDownloadedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Module introuvable</translation>
    </message>
    <message>
        <source>InvalidSignature</source>
        <translation>Signature non valide</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Impossible de créer le dossier</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Erreur d&apos;opération sur un fichier</translation>
    </message>
    <message>
        <source>DataCorrupted</source>
        <translation>Données endommagées</translation>
    </message>
    <message>
        <source>ConnectionReset</source>
        <translation>Connexion réinitialisée</translation>
    </message>
    <message>
        <source>TimeOut</source>
        <translation>Délai d&apos;attente dépassé</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Erreur d&apos;entrée-sortie</translation>
    </message>
</context>
<context>
    <name>ModuleNotRetranslatedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Module introuvable</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Impossible de créer le dossier</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Erreur d&apos;opération sur un fichier</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Erreur d&apos;entrée-sortie</translation>
    </message>
</context>
<context>
    <name>OASTaskErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>IncorrectUser</source>
        <translation>Utilisateur incorrect</translation>
    </message>
    <message>
        <source>IncorrectGroup</source>
        <translation>Groupe incorrect</translation>
    </message>
    <message>
        <source>IncorrectPath</source>
        <translation>Chemin incorrect</translation>
    </message>
    <message>
        <source>InterceptorNotFound</source>
        <translation>Intercepteur introuvable</translation>
    </message>
</context>
<context>
    <name>ODSTaskErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>IncorrectPath</source>
        <translation>Chemin incorrect</translation>
    </message>
</context>
<context>
    <name>ObjectActionsCompletedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Cured</source>
        <translation>Désinfecté</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Supprimé</translation>
    </message>
    <message>
        <source>Quarantined</source>
        <translation>Mis en quarantaine</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Ignoré</translation>
    </message>
    <message>
        <source>AllActionsFailed</source>
        <translation>Toutes les actions ont échoué</translation>
    </message>
</context>
<context>
    <name>ObjectNotDisinfectedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Erreur interne</translation>
    </message>
    <message>
        <source>ObjectIOError</source>
        <translation>Erreur d&apos;entrée-sortie sur l&apos;objet</translation>
    </message>
    <message>
        <source>ObjectReadOnly</source>
        <translation>Objet en lecture seule</translation>
    </message>
    <message>
        <source>SystemError</source>
        <translation>Erreur système</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>OutOfSpace</source>
        <translation>Espace insuffisant</translation>
    </message>
    <message>
        <source>ObjectCorrupted</source>
        <translation>Objet endommagé</translation>
    </message>
    <message>
        <source>ObjectNotFound</source>
        <translation>Objet introuvable</translation>
    </message>
    <message>
        <source>ExcludedByTime</source>
        <translation>Exclu par la durée d&apos;analyse</translation>
    </message>
    <message>
        <source>ObjectNotCurable</source>
        <translation>Objet non désinfectable</translation>
    </message>
</context>
<context>
    <name>ObjectNotProcessedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Chiffré</translation>
    </message>
    <message>
        <source>PwdProtected</source>
        <translation>Protégé par mot de passe</translation>
    </message>
    <message>
        <source>ExcludedByMaxSize</source>
        <translation>Exclu par la taille maximale</translation>
    </message>
    <message>
        <source>ExcludedByType</source>
        <translation>Exclu par le type</translation>
    </message>
    <message>
        <source>ExcludedByExcludeMasks</source>
        <translation>Exclu par les masques d&apos;exclusion</translation>
    </message>
    <message>
        <source>ExcludedByTime</source>
        <translation>Exclu par la durée d&apos;analyse</translation>
    </message>
    <message>
        <source>ExcludedByExcludeThreats</source>
        <translation>Exclu par les menaces exclues</translation>
    </message>
</context>
<context>
    <name>ObjectProcessingErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Erreur interne</translation>
    </message>
    <message>
        <source>ObjectIOError</source>
        <translation>Erreur d&apos;entrée-sortie sur l&apos;objet</translation>
    </message>
    <message>
        <source>ObjectReadOnly</source>
        <translation>Objet en lecture seule</translation>
    </message>
    <message>
        <source>SystemError</source>
        <translation>Erreur système</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>OutOfSpace</source>
        <translation>Espace insuffisant</translation>
    </message>
    <message>
        <source>ObjectCorrupted</source>
        <translation>Objet endommagé</translation>
    </message>
    <message>
        <source>ObjectNotFound</source>
        <translation>Objet introuvable</translation>
    </message>
    <message>
        <source>ObjectCantBeDeleted</source>
        <translation>Impossible de supprimer l&apos;objet</translation>
    </message>
</context>
<context>
    <name>ProtectionTab</name>
    <message>
        <source>%1% completed</source>
        <translation>%1% effectué</translation>
    </message>
    <message>
        <source>Updated %1 ago</source>
        <translation>Mis à jour il y a %1</translation>
    </message>
    <message>
        <source>Not accomplished yet</source>
        <translation>Pas encore effectué</translation>
    </message>
    <message>
        <source>Anti-Virus bases are not installed</source>
        <translation>Les bases antivirus ne sont pas installées</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Les bases antivirus sont totalement périmées</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Les bases antivirus sont périmées</translation>
    </message>
    <message>
        <source>Anti-Virus bases are up to date</source>
        <translation>Les bases antivirus sont à jour</translation>
    </message>
    <message>
        <source>Completed &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; ago</source>
        <translation>Terminé il y a &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Stopped &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; ago</source>
        <translation>Arrêté il y a &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Suspended &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; ago</source>
        <translation>Suspendu il y a &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Stopped %1 ago</source>
        <translation>Arrêté il y a %1</translation>
    </message>
    <message>
        <source>Error occured during the last scan</source>
        <translation>Une erreur s&apos;est produite lors de la dernière analyse</translation>
    </message>
    <message>
        <source>Scan has not been performed</source>
        <translation>L&apos;analyse n&apos;a pas été effectuée</translation>
    </message>
    <message numerus="yes">
        <source>&lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%n threat(s)&lt;/a&gt; has been detected during the last scan</source>
        <translation>
            <numerusform>&lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%n menace&lt;/a&gt; détectée lors de la dernière analyse</numerusform>
            <numerusform>&lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%n menaces&lt;/a&gt; détectées lors de la dernière analyse</numerusform>
        </translation>
    </message>
    <message>
        <source>No threats detected during the last scan</source>
        <translation>Aucune menace détectée lors de la dernière analyse</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Couldn&apos;t get update task</source>
        <translation>Impossible d&apos;obtenir la tâche de mise à jour</translation>
    </message>
    <message>
        <source>Couldn&apos;t get ODS task</source>
        <translation>Impossible d&apos;obtenir la tâche d&apos;analyse</translation>
    </message>
    <message>
        <source>Task started %1 ago</source>
        <translation>Tâche lancée il y a %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t resume task</source>
        <translation>Impossible de reprendre la tâche</translation>
    </message>
    <message>
        <source>Couldn&apos;t resume ODS task</source>
        <translation>Impossible de reprendre l&apos;analyse</translation>
    </message>
    <message>
        <source>Couldn&apos;t stop ODS task</source>
        <translation>Impossible d&apos;arrêter l&apos;analyse</translation>
    </message>
    <message>
        <source>Couldn&apos;t start ODS task</source>
        <translation>Impossible de lancer l&apos;analyse</translation>
    </message>
    <message>
        <source>Couldn&apos;t start update task</source>
        <translation>Impossible de lancer la mise à jour</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reprendre</translation>
    </message>
    <message>
        <source>Suspend</source>
        <translation>Suspendre</translation>
    </message>
    <message>
        <source>Couldn&apos;t resume task %1</source>
        <translation>Impossible de reprendre la tâche %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t suspend task %1</source>
        <translation>Impossible de suspendre la tâche %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t stop task %1</source>
        <translation>Impossible d&apos;arrêter la tâche %1</translation>
    </message>
    <message>
        <source>task &quot;%1&quot;</source>
        <translation>la tâche « %1 »</translation>
    </message>
    <message>
        <source>The state of the bases is unknown: the statistics are incomplete</source>
        <translation>État des bases inconnu : les statistiques sont incomplètes</translation>
    </message>
    <message>
        <source>The results of the last scan are unknown: the statistics are incomplete</source>
        <translation>Résultats de la dernière analyse inconnus : les statistiques sont incomplètes</translation>
    </message>
</context>
<context>
    <name>ProtectionTabUI</name>
    <message>
        <source>Entire system scan</source>
        <translation>Analyse complète du système</translation>
    </message>
    <message>
        <source>Selected files scan</source>
        <translation>Analyse des fichiers choisis</translation>
    </message>
    <message>
        <source>Update bases</source>
        <translation>Mise à jour des bases</translation>
    </message>
    <message>
        <source>Active and scheduled tasks</source>
        <translation>Tâches actives et planifiées</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Tâche</translation>
    </message>
    <message>
        <source>State</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Schedule</source>
        <translation>Planification</translation>
    </message>
    <message>
        <source>Suspend</source>
        <translation>Suspendre</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Quarantine scan</source>
        <translation>Analyse de la quarantaine</translation>
    </message>
</context>
<context>
    <name>QtguiApplication</name>
    <message>
        <source>Scanning the selected files...</source>
        <translation>Analyse des fichiers sélectionnés...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Brimvault Sentinel already running</source>
        <translation>Brimvault Sentinel est déjà lancé</translation>
    </message>
    <message>
        <source>Nothing to scan</source>
        <translation>Rien à analyser</translation>
    </message>
    <message>
        <source>No files found to scan</source>
        <translation>Aucun fichier à analyser</translation>
    </message>
    <message>
        <source>Scan error</source>
        <translation>Erreur d&apos;analyse</translation>
    </message>
    <message>
        <source>Selected files scan failed: %1</source>
        <translation>L&apos;analyse des fichiers choisis a échoué : %1</translation>
    </message>
</context>
<context>
    <name>RestartScanDialogUI</name>
    <message>
        <source>Resume scan</source>
        <translation>Reprendre l&apos;analyse</translation>
    </message>
    <message>
        <source>System check will be started from the place
it was previously stopped</source>
        <translation>L&apos;analyse du système reprendra là
où elle a été arrêtée</translation>
    </message>
    <message>
        <source>Restart scan</source>
        <translation>Recommencer l&apos;analyse</translation>
    </message>
    <message>
        <source>System check will be started from scratch
</source>
        <translation>L&apos;analyse du système recommencera depuis le début
</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>RotateReason</name>
    <message>
        <source>Manual</source>
        <translation>Manuelle</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
</context>
<context>
    <name>ScanAreaDialog</name>
    <message>
        <source>Failed to get custom scan settings</source>
        <translation>Impossible d&apos;obtenir les paramètres de l&apos;analyse</translation>
    </message>
    <message>
        <source>Inaccessible</source>
        <translation>Inaccessible</translation>
    </message>
    <message>
        <source>Symlink</source>
        <translation>Lien symbolique</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Invalid URL</source>
        <translation>URL non valide</translation>
    </message>
    <message>
        <source>URL scheme &quot;%1&quot; not supported</source>
        <translation>Le schéma d&apos;URL « %1 » n&apos;est pas pris en charge</translation>
    </message>
    <message>
        <source>Failed to set custom scan settings</source>
        <translation>Impossible d&apos;enregistrer les paramètres de l&apos;analyse</translation>
    </message>
    <message>
        <source>System error. Please try again later.</source>
        <translation>Erreur système. Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>Task already started. Please try again later.</source>
        <translation>La tâche est déjà lancée. Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>Couldn&apos;t start custom scan task</source>
        <translation>Impossible de lancer l&apos;analyse</translation>
    </message>
    <message>
        <source>Starting the custom scan…</source>
        <translation>Lancement de l&apos;analyse…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>ScanAreaDialogUI</name>
    <message>
        <source>Scan area</source>
        <translation>Zone d&apos;analyse</translation>
    </message>
    <message>
        <source>Drag and drop files or folders here
and select objects to scan</source>
        <translation>Glissez-déposez ici des fichiers ou dossiers
et choisissez les objets à analyser</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Aide &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Analyser</translation>
    </message>
</context>
<context>
    <name>ScanAreaFileDialog</name>
    <message>
        <source>Select files for adding to scan area</source>
        <translation>Choisissez les fichiers à ajouter à la zone d&apos;analyse</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Choisir</translation>
    </message>
</context>
<context>
    <name>ScanResultsDialog</name>
    <message>
        <source>Scan results</source>
        <translation>Résultats de l&apos;analyse</translation>
    </message>
    <message>
        <source> for </source>
        <translation> pour </translation>
    </message>
</context>
<context>
    <name>ScanResultsDialogUI</name>
    <message>
        <source>Scan results</source>
        <translation>Résultats de l&apos;analyse</translation>
    </message>
    <message>
        <source>Total scanned</source>
        <translation>Total analysé</translation>
    </message>
    <message>
        <source>Infected objects</source>
        <translation>Objets infectés</translation>
    </message>
    <message>
        <source>Riskware objects</source>
        <translation>Objets à risque</translation>
    </message>
    <message>
        <source>Suspicious objects</source>
        <translation>Objets suspects</translation>
    </message>
    <message>
        <source>Objects disinfected</source>
        <translation>Objets désinfectés</translation>
    </message>
    <message>
        <source>Objects not disinfected</source>
        <translation>Objets non désinfectés</translation>
    </message>
    <message>
        <source>Threats found</source>
        <translation>Menaces détectées</translation>
    </message>
    <message>
        <source>Objects quarantined</source>
        <translation>Objets mis en quarantaine</translation>
    </message>
    <message>
        <source>Objects deleted</source>
        <translation>Objets supprimés</translation>
    </message>
    <message>
        <source>Object processing errors</source>
        <translation>Erreurs de traitement</translation>
    </message>
    <message>
        <source>Password protected objects</source>
        <translation>Objets protégés par mot de passe</translation>
    </message>
    <message>
        <source>Corrupted objects</source>
        <translation>Objets corrompus</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Aide &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>System tray doesn&apos;t support baloon messages</source>
        <translation>La zone de notification ne prend pas en charge les bulles</translation>
    </message>
</context>
<context>
    <name>SettingsDialogUI</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Pop up events notifications:</source>
        <translation>Notifications contextuelles des événements :</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Désactiver</translation>
    </message>
    <message>
        <source>Critical only</source>
        <translation>Critiques seulement</translation>
    </message>
    <message>
        <source>Warnings and critical</source>
        <translation>Avertissements et critiques</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Toutes</translation>
    </message>
    <message>
        <source>File scan</source>
        <translation>Analyse des fichiers</translation>
    </message>
    <message>
        <source>Bases update</source>
        <translation>Mise à jour des bases</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Autres</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Langue :</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Aide &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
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
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Critique</translation>
    </message>
</context>
<context>
    <name>StatisticsTab</name>
    <message>
        <source>Not found</source>
        <translation>Aucune</translation>
    </message>
    <message>
        <source>Not known: the statistics are incomplete</source>
        <translation>Inconnu : les statistiques sont incomplètes</translation>
    </message>
</context>
<context>
    <name>StatisticsTabUI</name>
    <message>
        <source>Statistics</source>
        <translation>Statistiques</translation>
    </message>
    <message>
        <source>Total scanned</source>
        <translation>Total analysé</translation>
    </message>
    <message>
        <source>Infected objects</source>
        <translation>Objets infectés</translation>
    </message>
    <message>
        <source>Riskware objects</source>
        <translation>Objets à risque</translation>
    </message>
    <message>
        <source>Suspicious objects</source>
        <translation>Objets suspects</translation>
    </message>
    <message>
        <source>Objects disinfected</source>
        <translation>Objets désinfectés</translation>
    </message>
    <message>
        <source>Objects not disinfected</source>
        <translation>Objets non désinfectés</translation>
    </message>
    <message>
        <source>Threats found</source>
        <translation>Menaces détectées</translation>
    </message>
    <message>
        <source>Objects quarantined</source>
        <translation>Objets mis en quarantaine</translation>
    </message>
    <message>
        <source>Objects deleted</source>
        <translation>Objets supprimés</translation>
    </message>
    <message>
        <source>Object processing errors</source>
        <translation>Erreurs de traitement des objets</translation>
    </message>
    <message>
        <source>Password protected objects</source>
        <translation>Objets protégés par mot de passe</translation>
    </message>
    <message>
        <source>Corrupted objects</source>
        <translation>Objets corrompus</translation>
    </message>
    <message>
        <source>TOP 10 Viruses</source>
        <translation>Les 10 virus les plus fréquents</translation>
    </message>
    <message>
        <source>The statistics are incomplete: the product could not store some counts in them.</source>
        <translation>Les statistiques sont incomplètes : le produit n&apos;a pas pu y enregistrer certains comptages.</translation>
    </message>
</context>
<context>
    <name>TaskState</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Arrêtée</translation>
    </message>
    <message>
        <source>Stopping</source>
        <translation>En cours d&apos;arrêt</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Démarrée</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>En cours de démarrage</translation>
    </message>
    <message>
        <source>Suspended</source>
        <translation>Suspendue</translation>
    </message>
    <message>
        <source>Suspending</source>
        <translation>En cours de suspension</translation>
    </message>
    <message>
        <source>Resumed</source>
        <translation>Reprise</translation>
    </message>
    <message>
        <source>Resuming</source>
        <translation>En cours de reprise</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Échec</translation>
    </message>
</context>
<context>
    <name>TaskStateReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Produit</translation>
    </message>
    <message>
        <source>Scheduler</source>
        <translation>Planificateur</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Erreur interne</translation>
    </message>
    <message>
        <source>Completion</source>
        <translation>Achèvement</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Click icon to open Brimvault Sentinel</source>
        <translation>Cliquez sur l&apos;icône pour ouvrir Brimvault Sentinel</translation>
    </message>
    <message>
        <source>Brimvault Sentinel</source>
        <translation>Brimvault Sentinel</translation>
    </message>
    <message>
        <source>Full scan</source>
        <translation>Analyse complète</translation>
    </message>
    <message>
        <source>Update databases</source>
        <translation>Mettre à jour les bases</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Critique</translation>
    </message>
</context>
<context>
    <name>UpdateErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>UrlsExhausted</source>
        <translation>Toutes les adresses de mise à jour ont été essayées</translation>
    </message>
    <message>
        <source>InvalidConfig</source>
        <translation>Configuration non valide</translation>
    </message>
    <message>
        <source>InvalidSignature</source>
        <translation>Signature non valide</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Impossible de créer le dossier</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Erreur d&apos;opération sur un fichier</translation>
    </message>
    <message>
        <source>DataCorrupted</source>
        <translation>Données endommagées</translation>
    </message>
    <message>
        <source>ConnectionReset</source>
        <translation>Connexion réinitialisée</translation>
    </message>
    <message>
        <source>TimeOut</source>
        <translation>Délai d&apos;attente dépassé</translation>
    </message>
    <message>
        <source>ProxyAuthError</source>
        <translation>Erreur d&apos;authentification auprès du proxy</translation>
    </message>
    <message>
        <source>ServerAuthError</source>
        <translation>Erreur d&apos;authentification auprès du serveur</translation>
    </message>
    <message>
        <source>HostNotFound</source>
        <translation>Hôte introuvable</translation>
    </message>
    <message>
        <source>ServerBusy</source>
        <translation>Serveur occupé</translation>
    </message>
    <message>
        <source>ConnectionError</source>
        <translation>Erreur de connexion</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Module introuvable</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Erreur d&apos;entrée-sortie</translation>
    </message>
</context>
<context>
    <name>UpdateSourceNotSelectedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>HostNotFound</source>
        <translation>Hôte introuvable</translation>
    </message>
    <message>
        <source>ProxyAuthError</source>
        <translation>Erreur d&apos;authentification auprès du proxy</translation>
    </message>
    <message>
        <source>ServerAuthError</source>
        <translation>Erreur d&apos;authentification auprès du serveur</translation>
    </message>
    <message>
        <source>CantConnectServer</source>
        <translation>Impossible de se connecter au serveur</translation>
    </message>
    <message>
        <source>CantConnectProxy</source>
        <translation>Impossible de se connecter au proxy</translation>
    </message>
    <message>
        <source>ZRConnectionRefused</source>
        <translation>Connexion refusée par le serveur d&apos;administration</translation>
    </message>
    <message>
        <source>ZRServerBusy</source>
        <translation>Serveur d&apos;administration occupé</translation>
    </message>
    <message>
        <source>ZRConnectionError</source>
        <translation>Erreur de connexion au serveur d&apos;administration</translation>
    </message>
    <message>
        <source>ZRHostlinkError</source>
        <translation>Erreur de liaison avec le serveur d&apos;administration</translation>
    </message>
    <message>
        <source>ZRServerError</source>
        <translation>Erreur du serveur d&apos;administration</translation>
    </message>
</context>
<context>
    <name>VerdictType</name>
    <message>
        <source>Undefined</source>
        <translation>Indéfini</translation>
    </message>
    <message>
        <source>Riskware</source>
        <translation>Logiciel à risque</translation>
    </message>
    <message>
        <source>Pornware</source>
        <translation>Logiciel pornographique</translation>
    </message>
    <message>
        <source>Adware</source>
        <translation>Logiciel publicitaire</translation>
    </message>
    <message>
        <source>Malware</source>
        <translation>Logiciel malveillant</translation>
    </message>
    <message>
        <source>Trojware</source>
        <translation>Cheval de Troie</translation>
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
        <translation>date des bases : %1</translation>
    </message>
    <message>
        <source>days passed: %1</source>
        <translation>jours écoulés : %1</translation>
    </message>
    <message>
        <source>update url: %1</source>
        <translation>URL de mise à jour : %1</translation>
    </message>
    <message>
        <source>reason: %1</source>
        <translation>raison : %1</translation>
    </message>
    <message>
        <source>module name: %1</source>
        <translation>nom du module : %1</translation>
    </message>
    <message>
        <source>task ID: %1</source>
        <translation>ID de la tâche : %1</translation>
    </message>
    <message>
        <source>previous task state: %1</source>
        <translation>état précédent de la tâche : %1</translation>
    </message>
    <message>
        <source>current task state: %1</source>
        <translation>état actuel de la tâche : %1</translation>
    </message>
    <message>
        <source>change reason: %1</source>
        <translation>raison du changement : %1</translation>
    </message>
    <message>
        <source>object: %1</source>
        <translation>objet : %1</translation>
    </message>
    <message>
        <source>packer: %1</source>
        <translation>compresseur : %1</translation>
    </message>
    <message>
        <source>threat name: %1</source>
        <translation>nom de la menace : %1</translation>
    </message>
    <message>
        <source>verdict: %1</source>
        <translation>verdict : %1</translation>
    </message>
    <message>
        <source>danger level: %1</source>
        <translation>niveau de danger : %1</translation>
    </message>
    <message>
        <source>detect certainty: %1</source>
        <translation>certitude de détection : %1</translation>
    </message>
    <message>
        <source>result: %1</source>
        <translation>résultat : %1</translation>
    </message>
    <message>
        <source>info: %1</source>
        <translation>informations : %1</translation>
    </message>
    <message>
        <source>size: %1</source>
        <translation>taille : %1</translation>
    </message>
    <message>
        <source>size limit: %1</source>
        <translation>limite de taille : %1</translation>
    </message>
    <message>
        <source>soft size limit: %1</source>
        <translation>limite de taille souple : %1</translation>
    </message>
    <message>
        <source>date from: %1</source>
        <translation>date de début : %1</translation>
    </message>
    <message>
        <source>date to: %1</source>
        <translation>date de fin : %1</translation>
    </message>
    <message>
        <source>path: %1</source>
        <translation>chemin : %1</translation>
    </message>
    <message>
        <source>event ID: %1</source>
        <translation>ID de l&apos;événement : %1</translation>
    </message>
    <message>
        <source>Zerhold</source>
        <translation>Zerhold</translation>
    </message>
    <message>
        <source>Anti-Virus bases attached</source>
        <translation>Bases antivirus connectées</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Les bases antivirus sont obsolètes</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Les bases antivirus sont totalement obsolètes</translation>
    </message>
    <message>
        <source>Update source selected</source>
        <translation>Source de mise à jour sélectionnée</translation>
    </message>
    <message>
        <source>Update source NOT selected</source>
        <translation>Source de mise à jour NON sélectionnée</translation>
    </message>
    <message>
        <source>Nothing to update</source>
        <translation>Rien à mettre à jour</translation>
    </message>
    <message>
        <source>Module downloaded</source>
        <translation>Module téléchargé</translation>
    </message>
    <message>
        <source>Module NOT downloaded</source>
        <translation>Module NON téléchargé</translation>
    </message>
    <message>
        <source>Anti-Virus bases integrity check OK</source>
        <translation>Contrôle d&apos;intégrité des bases antivirus réussi</translation>
    </message>
    <message>
        <source>Anti-Virus bases integrity check failed</source>
        <translation>Échec du contrôle d&apos;intégrité des bases antivirus</translation>
    </message>
    <message>
        <source>Module retranslated</source>
        <translation>Module retransmis</translation>
    </message>
    <message>
        <source>Module NOT retranslated</source>
        <translation>Module NON retransmis</translation>
    </message>
    <message>
        <source>Update error</source>
        <translation>Erreur de mise à jour</translation>
    </message>
    <message>
        <source>Retranslation error</source>
        <translation>Erreur de retransmission</translation>
    </message>
    <message>
        <source>Anti-Virus bases rollback completed</source>
        <translation>Restauration des bases antivirus terminée</translation>
    </message>
    <message>
        <source>Anti-Virus bases rollback error</source>
        <translation>Erreur de restauration des bases antivirus</translation>
    </message>
    <message>
        <source>Anti-Virus bases applied</source>
        <translation>Bases antivirus appliquées</translation>
    </message>
    <message>
        <source>Packed object detected</source>
        <translation>Objet compressé détecté</translation>
    </message>
    <message>
        <source>Threat detected</source>
        <translation>Menace détectée</translation>
    </message>
    <message>
        <source>Object processed</source>
        <translation>Objet traité</translation>
    </message>
    <message>
        <source>Object not processed</source>
        <translation>Objet non traité</translation>
    </message>
    <message>
        <source>Object processing error</source>
        <translation>Erreur de traitement de l&apos;objet</translation>
    </message>
    <message>
        <source>Object disinfected</source>
        <translation>Objet désinfecté</translation>
    </message>
    <message>
        <source>Object not disinfected</source>
        <translation>Objet non désinfecté</translation>
    </message>
    <message>
        <source>Object deleted</source>
        <translation>Objet supprimé</translation>
    </message>
    <message>
        <source>Object blocked</source>
        <translation>Objet bloqué</translation>
    </message>
    <message>
        <source>Object actions completed</source>
        <translation>Actions sur l&apos;objet terminées</translation>
    </message>
    <message>
        <source>Task settings changed</source>
        <translation>Paramètres de la tâche modifiés</translation>
    </message>
    <message>
        <source>Task state changed</source>
        <translation>État de la tâche modifié</translation>
    </message>
    <message>
        <source>OAS task error</source>
        <translation>Erreur de la tâche d&apos;analyse à l&apos;accès</translation>
    </message>
    <message>
        <source>ODS task error</source>
        <translation>Erreur de la tâche d&apos;analyse à la demande</translation>
    </message>
    <message>
        <source>Application started</source>
        <translation>Application démarrée</translation>
    </message>
    <message>
        <source>Application stopped</source>
        <translation>Application arrêtée</translation>
    </message>
    <message>
        <source>Application settings changed</source>
        <translation>Paramètres de l&apos;application modifiés</translation>
    </message>
    <message>
        <source>Object added to quarantine</source>
        <translation>Objet placé en quarantaine</translation>
    </message>
    <message>
        <source>Object added to backup</source>
        <translation>Objet placé en sauvegarde</translation>
    </message>
    <message>
        <source>Object removed from quarantine</source>
        <translation>Objet supprimé de la quarantaine</translation>
    </message>
    <message>
        <source>Object removed from backup</source>
        <translation>Objet supprimé de la sauvegarde</translation>
    </message>
    <message>
        <source>Object restored from quarantine</source>
        <translation>Objet restauré depuis la quarantaine</translation>
    </message>
    <message>
        <source>Object restored from backup</source>
        <translation>Objet restauré depuis la sauvegarde</translation>
    </message>
    <message>
        <source>Size limit reached</source>
        <translation>Limite de taille atteinte</translation>
    </message>
    <message>
        <source>Soft size limit reached</source>
        <translation>Limite de taille souple atteinte</translation>
    </message>
    <message>
        <source>Failed to add object to quarantine</source>
        <translation>Impossible de placer l&apos;objet en quarantaine</translation>
    </message>
    <message>
        <source>Failed to add object to backup</source>
        <translation>Impossible de placer l&apos;objet en sauvegarde</translation>
    </message>
    <message>
        <source>Object curable</source>
        <translation>Objet désinfectable</translation>
    </message>
    <message>
        <source>False detect</source>
        <translation>Faux positif</translation>
    </message>
    <message>
        <source>Object protected by password</source>
        <translation>Objet protégé par mot de passe</translation>
    </message>
    <message>
        <source>Object corrupted</source>
        <translation>Objet endommagé</translation>
    </message>
    <message>
        <source>Events moved</source>
        <translation>Événements déplacés</translation>
    </message>
    <message>
        <source>Events erased</source>
        <translation>Événements effacés</translation>
    </message>
    <message>
        <source>Unknown event</source>
        <translation>Événement inconnu</translation>
    </message>
    <message>
        <source>No files found to scan</source>
        <translation>Aucun fichier à analyser</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>Anti-Virus is not available. Please contact your system administrator.</source>
        <translation>L&apos;antivirus n&apos;est pas disponible. Veuillez contacter votre administrateur système.</translation>
    </message>
    <message>
        <source>The events could not be read from the event log.</source>
        <translation>Les événements n&apos;ont pas pu être lus dans le journal des événements.</translation>
    </message>
</context>
</TS>
