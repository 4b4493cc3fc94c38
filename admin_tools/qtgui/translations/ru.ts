<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AVBasesIntegrityCheckFailedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
</context>
<context>
    <name>AVBasesRollbackErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>BackupCopyNotFound</source>
        <translation>Резервная копия не найдена</translation>
    </message>
    <message>
        <source>BackupCopyCorrupted</source>
        <translation>Резервная копия повреждена</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Доступ запрещен</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Ошибка ввода-вывода</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>Версия: %1</translation>
    </message>
</context>
<context>
    <name>AboutDialogUI</name>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Brimvault Sentinel for Linux workstations.
Copyright © Brimvault. All rights reserved.</source>
        <translation>Brimvault Sentinel для рабочих станций Linux.
© Brimvault. Все права защищены.</translation>
    </message>
    <message>
        <source>This program is protected by copyright law and international treaties. Copying or distributing this program, or any part of it, without the permission of the copyright holder is prohibited.</source>
        <translation>Эта программа защищена законом об авторском праве и международными договорами. Копирование или распространение программы или любой её части без разрешения правообладателя запрещено.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>DangerLevel</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестен</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Высокий</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Средний</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Низкий</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Информационный</translation>
    </message>
</context>
<context>
    <name>DashBoard</name>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>No manual found for current language.</source>
        <translation>Руководство для текущего языка не найдено.</translation>
    </message>
    <message>
        <source>Failed to start manual browser.</source>
        <translation>Не удалось открыть руководство в браузере.</translation>
    </message>
    <message>
        <source>%1 sec</source>
        <translation>%1 сек</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 мин</translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n час</numerusform>
            <numerusform>%n часа</numerusform>
            <numerusform>%n часов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n день</numerusform>
            <numerusform>%n дня</numerusform>
            <numerusform>%n дней</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 mon</source>
        <translation>%1 мес</translation>
    </message>
    <message>
        <source>Start </source>
        <translation>Запуск </translation>
    </message>
    <message>
        <source>on Anti-Virus startup</source>
        <translation>при запуске антивируса</translation>
    </message>
    <message>
        <source>after bases update</source>
        <translation>после обновления баз</translation>
    </message>
    <message>
        <source>Next start: </source>
        <translation>Следующий запуск: </translation>
    </message>
    <message>
        <source>OAS task is not started</source>
        <translation>Постоянная защита не запущена</translation>
    </message>
    <message>
        <source>OAS task is suspended</source>
        <translation>Постоянная защита приостановлена</translation>
    </message>
    <message>
        <source>Anti-Virus service does not answer</source>
        <translation>Служба антивируса не отвечает</translation>
    </message>
    <message>
        <source>Anti-Virus is not started</source>
        <translation>Антивирус не запущен</translation>
    </message>
    <message>
        <source>Anti-Virus bases are not installed</source>
        <translation>Антивирусные базы не установлены</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Антивирусные базы сильно устарели</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Антивирусные базы устарели</translation>
    </message>
    <message>
        <source>Insufficient free space in quarantine</source>
        <translation>Недостаточно места в карантине</translation>
    </message>
    <message>
        <source>Your computer is protected</source>
        <translation>Ваш компьютер защищён</translation>
    </message>
    <message>
        <source>Brimvault Sentinel is about to close</source>
        <translation>Brimvault Sentinel будет закрыт</translation>
    </message>
    <message>
        <source>No system tray found. Closing this window will exit application. Do you want to quit?</source>
        <translation>Системный лоток не найден. Закрытие окна завершит приложение. Выйти?</translation>
    </message>
    <message>
        <source>The statistics are incomplete</source>
        <translation>Статистика неполная</translation>
    </message>
</context>
<context>
    <name>DetectCertainty</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестна</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Точно</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>Suspicion</source>
        <translation>Подозрение</translation>
    </message>
</context>
<context>
    <name>FSName</name>
    <message>
        <source>any</source>
        <translation>любая</translation>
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
        <translation>Локальный</translation>
    </message>
    <message>
        <source>Mounted</source>
        <translation>Подключённый</translation>
    </message>
    <message>
        <source>Shared</source>
        <translation>Общий</translation>
    </message>
    <message>
        <source>AllRemotelyMounted</source>
        <translation>Все подключённые</translation>
    </message>
    <message>
        <source>AllShared</source>
        <translation>Все общие</translation>
    </message>
</context>
<context>
    <name>LogTab</name>
    <message>
        <source>Saving the event log…</source>
        <translation>Сохранение журнала событий…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Records %1 - %2 of %3</source>
        <translation>Записи %1 - %2 из %3</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Couldn&apos;t save log to file %1</source>
        <translation>Не удалось сохранить журнал в файл %1</translation>
    </message>
    <message>
        <source>Reading the event log…</source>
        <translation>Чтение журнала событий…</translation>
    </message>
</context>
<context>
    <name>LogTabUI</name>
    <message>
        <source>All</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Сегодня</translation>
    </message>
    <message>
        <source>Current week</source>
        <translation>Текущая неделя</translation>
    </message>
    <message>
        <source>Current month</source>
        <translation>Текущий месяц</translation>
    </message>
    <message>
        <source>All events</source>
        <translation>Все события</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Критические</translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation>Предупреждения</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>100 records per page</source>
        <translation>100 записей на странице</translation>
    </message>
    <message>
        <source>500 records per page</source>
        <translation>500 записей на странице</translation>
    </message>
    <message>
        <source>1000 records per page</source>
        <translation>1000 записей на странице</translation>
    </message>
    <message>
        <source>Show all records</source>
        <translation>Показать все записи</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>Severity</source>
        <translation>Важность</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Задача</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Событие</translation>
    </message>
</context>
<context>
    <name>LogTableWidget</name>
    <message>
        <source>Save log as</source>
        <translation>Сохранить журнал как</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>Копировать в буфер обмена</translation>
    </message>
    <message>
        <source>Save log to file</source>
        <translation>Сохранить журнал в файл</translation>
    </message>
    <message>
        <source>Refresh log</source>
        <translation>Обновить журнал</translation>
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
        <translation>Настройки</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Справка &lt;/a&gt;</translation>
    </message>
    <message>
        <source>|</source>
        <translation>|</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Manual &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Руководство &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Protection</source>
        <translation>Защита</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Статистика</translation>
    </message>
    <message>
        <source>Event log</source>
        <translation>Журнал событий</translation>
    </message>
</context>
<context>
    <name>ModuleNotDownloadedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Доступ запрещен</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Модуль не найден</translation>
    </message>
    <message>
        <source>InvalidSignature</source>
        <translation>Неверная подпись</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Не удается создать папку</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Ошибка файловой операции</translation>
    </message>
    <message>
        <source>DataCorrupted</source>
        <translation>Данные повреждены</translation>
    </message>
    <message>
        <source>ConnectionReset</source>
        <translation>Соединение сброшено</translation>
    </message>
    <message>
        <source>TimeOut</source>
        <translation>Истекло время ожидания</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Ошибка ввода-вывода</translation>
    </message>
</context>
<context>
    <name>ModuleNotRetranslatedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Доступ запрещен</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Модуль не найден</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Не удается создать папку</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Ошибка файловой операции</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Ошибка ввода-вывода</translation>
    </message>
</context>
<context>
    <name>OASTaskErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>IncorrectUser</source>
        <translation>Неверный пользователь</translation>
    </message>
    <message>
        <source>IncorrectGroup</source>
        <translation>Неверная группа</translation>
    </message>
    <message>
        <source>IncorrectPath</source>
        <translation>Неверный путь</translation>
    </message>
    <message>
        <source>InterceptorNotFound</source>
        <translation>Перехватчик не найден</translation>
    </message>
</context>
<context>
    <name>ODSTaskErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>IncorrectPath</source>
        <translation>Неверный путь</translation>
    </message>
</context>
<context>
    <name>ObjectActionsCompletedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>Cured</source>
        <translation>Вылечен</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Удален</translation>
    </message>
    <message>
        <source>Quarantined</source>
        <translation>Помещен в карантин</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Пропущен</translation>
    </message>
    <message>
        <source>AllActionsFailed</source>
        <translation>Все действия завершились ошибкой</translation>
    </message>
</context>
<context>
    <name>ObjectNotDisinfectedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Внутренняя ошибка</translation>
    </message>
    <message>
        <source>ObjectIOError</source>
        <translation>Ошибка ввода-вывода объекта</translation>
    </message>
    <message>
        <source>ObjectReadOnly</source>
        <translation>Объект доступен только для чтения</translation>
    </message>
    <message>
        <source>SystemError</source>
        <translation>Системная ошибка</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Доступ запрещен</translation>
    </message>
    <message>
        <source>OutOfSpace</source>
        <translation>Недостаточно места</translation>
    </message>
    <message>
        <source>ObjectCorrupted</source>
        <translation>Объект поврежден</translation>
    </message>
    <message>
        <source>ObjectNotFound</source>
        <translation>Объект не найден</translation>
    </message>
    <message>
        <source>ExcludedByTime</source>
        <translation>Исключен по времени проверки</translation>
    </message>
    <message>
        <source>ObjectNotCurable</source>
        <translation>Объект невозможно вылечить</translation>
    </message>
</context>
<context>
    <name>ObjectNotProcessedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Зашифрован</translation>
    </message>
    <message>
        <source>PwdProtected</source>
        <translation>Защищен паролем</translation>
    </message>
    <message>
        <source>ExcludedByMaxSize</source>
        <translation>Исключен по максимальному размеру</translation>
    </message>
    <message>
        <source>ExcludedByType</source>
        <translation>Исключен по типу</translation>
    </message>
    <message>
        <source>ExcludedByExcludeMasks</source>
        <translation>Исключен по маске исключений</translation>
    </message>
    <message>
        <source>ExcludedByTime</source>
        <translation>Исключен по времени проверки</translation>
    </message>
    <message>
        <source>ExcludedByExcludeThreats</source>
        <translation>Исключен по списку исключенных угроз</translation>
    </message>
</context>
<context>
    <name>ObjectProcessingErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Внутренняя ошибка</translation>
    </message>
    <message>
        <source>ObjectIOError</source>
        <translation>Ошибка ввода-вывода объекта</translation>
    </message>
    <message>
        <source>ObjectReadOnly</source>
        <translation>Объект доступен только для чтения</translation>
    </message>
    <message>
        <source>SystemError</source>
        <translation>Системная ошибка</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Доступ запрещен</translation>
    </message>
    <message>
        <source>OutOfSpace</source>
        <translation>Недостаточно места</translation>
    </message>
    <message>
        <source>ObjectCorrupted</source>
        <translation>Объект поврежден</translation>
    </message>
    <message>
        <source>ObjectNotFound</source>
        <translation>Объект не найден</translation>
    </message>
    <message>
        <source>ObjectCantBeDeleted</source>
        <translation>Объект невозможно удалить</translation>
    </message>
</context>
<context>
    <name>ProtectionTab</name>
    <message>
        <source>%1% completed</source>
        <translation>выполнено %1%</translation>
    </message>
    <message>
        <source>Updated %1 ago</source>
        <translation>Обновлено %1 назад</translation>
    </message>
    <message>
        <source>Not accomplished yet</source>
        <translation>Ещё не выполнялось</translation>
    </message>
    <message>
        <source>Anti-Virus bases are not installed</source>
        <translation>Антивирусные базы не установлены</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Антивирусные базы сильно устарели</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Антивирусные базы устарели</translation>
    </message>
    <message>
        <source>Anti-Virus bases are up to date</source>
        <translation>Антивирусные базы актуальны</translation>
    </message>
    <message>
        <source>Completed &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; ago</source>
        <translation>Завершено &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; назад</translation>
    </message>
    <message>
        <source>Stopped &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; ago</source>
        <translation>Остановлено &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; назад</translation>
    </message>
    <message>
        <source>Suspended &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; ago</source>
        <translation>Приостановлено &lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%1&lt;/a&gt; назад</translation>
    </message>
    <message>
        <source>Stopped %1 ago</source>
        <translation>Остановлено %1 назад</translation>
    </message>
    <message>
        <source>Error occured during the last scan</source>
        <translation>При последней проверке произошла ошибка</translation>
    </message>
    <message>
        <source>Scan has not been performed</source>
        <translation>Проверка не выполнялась</translation>
    </message>
    <message numerus="yes">
        <source>&lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%n threat(s)&lt;/a&gt; has been detected during the last scan</source>
        <translation>
            <numerusform>&lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%n угроза&lt;/a&gt; обнаружена при последней проверке</numerusform>
            <numerusform>&lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%n угрозы&lt;/a&gt; обнаружены при последней проверке</numerusform>
            <numerusform>&lt;a href=&quot;#&quot; style=&quot;color: #ffffff; text-decoration: underline;&quot;&gt;%n угроз&lt;/a&gt; обнаружено при последней проверке</numerusform>
        </translation>
    </message>
    <message>
        <source>No threats detected during the last scan</source>
        <translation>При последней проверке угроз не обнаружено</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Couldn&apos;t get update task</source>
        <translation>Не удалось получить задачу обновления</translation>
    </message>
    <message>
        <source>Couldn&apos;t get ODS task</source>
        <translation>Не удалось получить задачу проверки</translation>
    </message>
    <message>
        <source>Task started %1 ago</source>
        <translation>Задача запущена %1 назад</translation>
    </message>
    <message>
        <source>Couldn&apos;t resume task</source>
        <translation>Не удалось возобновить задачу</translation>
    </message>
    <message>
        <source>Couldn&apos;t resume ODS task</source>
        <translation>Не удалось возобновить проверку</translation>
    </message>
    <message>
        <source>Couldn&apos;t stop ODS task</source>
        <translation>Не удалось остановить проверку</translation>
    </message>
    <message>
        <source>Couldn&apos;t start ODS task</source>
        <translation>Не удалось запустить проверку</translation>
    </message>
    <message>
        <source>Couldn&apos;t start update task</source>
        <translation>Не удалось запустить обновление</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Возобновить</translation>
    </message>
    <message>
        <source>Suspend</source>
        <translation>Приостановить</translation>
    </message>
    <message>
        <source>Couldn&apos;t resume task %1</source>
        <translation>Не удалось возобновить задачу %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t suspend task %1</source>
        <translation>Не удалось приостановить задачу %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t stop task %1</source>
        <translation>Не удалось остановить задачу %1</translation>
    </message>
    <message>
        <source>task &quot;%1&quot;</source>
        <translation>задачи «%1»</translation>
    </message>
    <message>
        <source>The state of the bases is unknown: the statistics are incomplete</source>
        <translation>Состояние баз неизвестно: статистика неполная</translation>
    </message>
    <message>
        <source>The results of the last scan are unknown: the statistics are incomplete</source>
        <translation>Результаты последней проверки неизвестны: статистика неполная</translation>
    </message>
</context>
<context>
    <name>ProtectionTabUI</name>
    <message>
        <source>Entire system scan</source>
        <translation>Полная проверка</translation>
    </message>
    <message>
        <source>Selected files scan</source>
        <translation>Проверка выбранных файлов</translation>
    </message>
    <message>
        <source>Update bases</source>
        <translation>Обновление баз</translation>
    </message>
    <message>
        <source>Active and scheduled tasks</source>
        <translation>Активные и запланированные задачи</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Задача</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Schedule</source>
        <translation>Расписание</translation>
    </message>
    <message>
        <source>Suspend</source>
        <translation>Приостановить</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Остановить</translation>
    </message>
    <message>
        <source>Quarantine scan</source>
        <translation>Проверка карантина</translation>
    </message>
</context>
<context>
    <name>QtguiApplication</name>
    <message>
        <source>Scanning the selected files...</source>
        <translation>Проверка выбранных файлов...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>Brimvault Sentinel already running</source>
        <translation>Brimvault Sentinel уже запущен</translation>
    </message>
    <message>
        <source>Nothing to scan</source>
        <translation>Нечего проверять</translation>
    </message>
    <message>
        <source>No files found to scan</source>
        <translation>Не найдено файлов для проверки</translation>
    </message>
    <message>
        <source>Scan error</source>
        <translation>Ошибка проверки</translation>
    </message>
    <message>
        <source>Selected files scan failed: %1</source>
        <translation>Проверка выбранных файлов не удалась: %1</translation>
    </message>
</context>
<context>
    <name>RestartScanDialogUI</name>
    <message>
        <source>Resume scan</source>
        <translation>Продолжить проверку</translation>
    </message>
    <message>
        <source>System check will be started from the place
it was previously stopped</source>
        <translation>Проверка системы продолжится с того места,
где она была остановлена</translation>
    </message>
    <message>
        <source>Restart scan</source>
        <translation>Начать проверку заново</translation>
    </message>
    <message>
        <source>System check will be started from scratch
</source>
        <translation>Проверка системы начнётся с начала
</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>RotateReason</name>
    <message>
        <source>Manual</source>
        <translation>Вручную</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>По размеру</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>По дате</translation>
    </message>
</context>
<context>
    <name>ScanAreaDialog</name>
    <message>
        <source>Failed to get custom scan settings</source>
        <translation>Не удалось получить параметры проверки</translation>
    </message>
    <message>
        <source>Inaccessible</source>
        <translation>Недоступно</translation>
    </message>
    <message>
        <source>Symlink</source>
        <translation>Символьная ссылка</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Папка</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Invalid URL</source>
        <translation>Неверный URL</translation>
    </message>
    <message>
        <source>URL scheme &quot;%1&quot; not supported</source>
        <translation>Схема URL «%1» не поддерживается</translation>
    </message>
    <message>
        <source>Failed to set custom scan settings</source>
        <translation>Не удалось сохранить параметры проверки</translation>
    </message>
    <message>
        <source>System error. Please try again later.</source>
        <translation>Системная ошибка. Повторите попытку позже.</translation>
    </message>
    <message>
        <source>Task already started. Please try again later.</source>
        <translation>Задача уже запущена. Повторите попытку позже.</translation>
    </message>
    <message>
        <source>Couldn&apos;t start custom scan task</source>
        <translation>Не удалось запустить проверку</translation>
    </message>
    <message>
        <source>Starting the custom scan…</source>
        <translation>Запуск проверки…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>ScanAreaDialogUI</name>
    <message>
        <source>Scan area</source>
        <translation>Область проверки</translation>
    </message>
    <message>
        <source>Drag and drop files or folders here
and select objects to scan</source>
        <translation>Перетащите сюда файлы или папки
и отметьте объекты для проверки</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Справка &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Проверить</translation>
    </message>
</context>
<context>
    <name>ScanAreaFileDialog</name>
    <message>
        <source>Select files for adding to scan area</source>
        <translation>Выберите файлы для области проверки</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Выбрать</translation>
    </message>
</context>
<context>
    <name>ScanResultsDialog</name>
    <message>
        <source>Scan results</source>
        <translation>Результаты проверки</translation>
    </message>
    <message>
        <source> for </source>
        <translation> для </translation>
    </message>
</context>
<context>
    <name>ScanResultsDialogUI</name>
    <message>
        <source>Scan results</source>
        <translation>Результаты проверки</translation>
    </message>
    <message>
        <source>Total scanned</source>
        <translation>Всего проверено</translation>
    </message>
    <message>
        <source>Infected objects</source>
        <translation>Заражённые объекты</translation>
    </message>
    <message>
        <source>Riskware objects</source>
        <translation>Потенциально опасные объекты</translation>
    </message>
    <message>
        <source>Suspicious objects</source>
        <translation>Подозрительные объекты</translation>
    </message>
    <message>
        <source>Objects disinfected</source>
        <translation>Вылечено объектов</translation>
    </message>
    <message>
        <source>Objects not disinfected</source>
        <translation>Не вылечено объектов</translation>
    </message>
    <message>
        <source>Threats found</source>
        <translation>Найдено угроз</translation>
    </message>
    <message>
        <source>Objects quarantined</source>
        <translation>Помещено на карантин</translation>
    </message>
    <message>
        <source>Objects deleted</source>
        <translation>Удалено объектов</translation>
    </message>
    <message>
        <source>Object processing errors</source>
        <translation>Ошибки обработки объектов</translation>
    </message>
    <message>
        <source>Password protected objects</source>
        <translation>Защищённые паролем объекты</translation>
    </message>
    <message>
        <source>Corrupted objects</source>
        <translation>Повреждённые объекты</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Справка &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>System tray doesn&apos;t support baloon messages</source>
        <translation>Системный лоток не поддерживает всплывающие сообщения</translation>
    </message>
</context>
<context>
    <name>SettingsDialogUI</name>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Pop up events notifications:</source>
        <translation>Всплывающие уведомления о событиях:</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Отключить</translation>
    </message>
    <message>
        <source>Critical only</source>
        <translation>Только критические</translation>
    </message>
    <message>
        <source>Warnings and critical</source>
        <translation>Предупреждения и критические</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>File scan</source>
        <translation>Проверка файлов</translation>
    </message>
    <message>
        <source>Bases update</source>
        <translation>Обновление баз</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Прочие</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Язык:</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Справка &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Применить</translation>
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
        <translation>Информация</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Критическое</translation>
    </message>
</context>
<context>
    <name>StatisticsTab</name>
    <message>
        <source>Not found</source>
        <translation>Не обнаружено</translation>
    </message>
    <message>
        <source>Not known: the statistics are incomplete</source>
        <translation>Неизвестно: статистика неполная</translation>
    </message>
</context>
<context>
    <name>StatisticsTabUI</name>
    <message>
        <source>Statistics</source>
        <translation>Статистика</translation>
    </message>
    <message>
        <source>Total scanned</source>
        <translation>Всего проверено</translation>
    </message>
    <message>
        <source>Infected objects</source>
        <translation>Заражённые объекты</translation>
    </message>
    <message>
        <source>Riskware objects</source>
        <translation>Потенциально опасные объекты</translation>
    </message>
    <message>
        <source>Suspicious objects</source>
        <translation>Подозрительные объекты</translation>
    </message>
    <message>
        <source>Objects disinfected</source>
        <translation>Вылечено объектов</translation>
    </message>
    <message>
        <source>Objects not disinfected</source>
        <translation>Не вылечено объектов</translation>
    </message>
    <message>
        <source>Threats found</source>
        <translation>Найдено угроз</translation>
    </message>
    <message>
        <source>Objects quarantined</source>
        <translation>Помещено на карантин</translation>
    </message>
    <message>
        <source>Objects deleted</source>
        <translation>Удалено объектов</translation>
    </message>
    <message>
        <source>Object processing errors</source>
        <translation>Ошибки обработки объектов</translation>
    </message>
    <message>
        <source>Password protected objects</source>
        <translation>Защищённые паролем объекты</translation>
    </message>
    <message>
        <source>Corrupted objects</source>
        <translation>Повреждённые объекты</translation>
    </message>
    <message>
        <source>TOP 10 Viruses</source>
        <translation>10 самых частых вирусов</translation>
    </message>
    <message>
        <source>The statistics are incomplete: the product could not store some counts in them.</source>
        <translation>Статистика неполная: продукту не удалось сохранить в ней часть подсчётов.</translation>
    </message>
</context>
<context>
    <name>TaskState</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Остановлена</translation>
    </message>
    <message>
        <source>Stopping</source>
        <translation>Останавливается</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Запущена</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>Запускается</translation>
    </message>
    <message>
        <source>Suspended</source>
        <translation>Приостановлена</translation>
    </message>
    <message>
        <source>Suspending</source>
        <translation>Приостанавливается</translation>
    </message>
    <message>
        <source>Resumed</source>
        <translation>Возобновлена</translation>
    </message>
    <message>
        <source>Resuming</source>
        <translation>Возобновляется</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Сбой</translation>
    </message>
</context>
<context>
    <name>TaskStateReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Пользователь</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Продукт</translation>
    </message>
    <message>
        <source>Scheduler</source>
        <translation>Планировщик</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Внутренняя ошибка</translation>
    </message>
    <message>
        <source>Completion</source>
        <translation>Завершение</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Click icon to open Brimvault Sentinel</source>
        <translation>Щёлкните значок, чтобы открыть Brimvault Sentinel</translation>
    </message>
    <message>
        <source>Brimvault Sentinel</source>
        <translation>Brimvault Sentinel</translation>
    </message>
    <message>
        <source>Full scan</source>
        <translation>Полная проверка</translation>
    </message>
    <message>
        <source>Update databases</source>
        <translation>Обновить базы</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Критическое</translation>
    </message>
</context>
<context>
    <name>UpdateErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Доступ запрещен</translation>
    </message>
    <message>
        <source>UrlsExhausted</source>
        <translation>Все адреса обновления испробованы</translation>
    </message>
    <message>
        <source>InvalidConfig</source>
        <translation>Неверная конфигурация</translation>
    </message>
    <message>
        <source>InvalidSignature</source>
        <translation>Неверная подпись</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Не удается создать папку</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Ошибка файловой операции</translation>
    </message>
    <message>
        <source>DataCorrupted</source>
        <translation>Данные повреждены</translation>
    </message>
    <message>
        <source>ConnectionReset</source>
        <translation>Соединение сброшено</translation>
    </message>
    <message>
        <source>TimeOut</source>
        <translation>Истекло время ожидания</translation>
    </message>
    <message>
        <source>ProxyAuthError</source>
        <translation>Ошибка аутентификации на прокси-сервере</translation>
    </message>
    <message>
        <source>ServerAuthError</source>
        <translation>Ошибка аутентификации на сервере</translation>
    </message>
    <message>
        <source>HostNotFound</source>
        <translation>Узел не найден</translation>
    </message>
    <message>
        <source>ServerBusy</source>
        <translation>Сервер занят</translation>
    </message>
    <message>
        <source>ConnectionError</source>
        <translation>Ошибка соединения</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Модуль не найден</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Ошибка ввода-вывода</translation>
    </message>
</context>
<context>
    <name>UpdateSourceNotSelectedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>HostNotFound</source>
        <translation>Узел не найден</translation>
    </message>
    <message>
        <source>ProxyAuthError</source>
        <translation>Ошибка аутентификации на прокси-сервере</translation>
    </message>
    <message>
        <source>ServerAuthError</source>
        <translation>Ошибка аутентификации на сервере</translation>
    </message>
    <message>
        <source>CantConnectServer</source>
        <translation>Не удается подключиться к серверу</translation>
    </message>
    <message>
        <source>CantConnectProxy</source>
        <translation>Не удается подключиться к прокси-серверу</translation>
    </message>
    <message>
        <source>ZRConnectionRefused</source>
        <translation>Сервер администрирования отклонил подключение</translation>
    </message>
    <message>
        <source>ZRServerBusy</source>
        <translation>Сервер администрирования занят</translation>
    </message>
    <message>
        <source>ZRConnectionError</source>
        <translation>Ошибка подключения к серверу администрирования</translation>
    </message>
    <message>
        <source>ZRHostlinkError</source>
        <translation>Ошибка связи с сервером администрирования</translation>
    </message>
    <message>
        <source>ZRServerError</source>
        <translation>Ошибка сервера администрирования</translation>
    </message>
</context>
<context>
    <name>VerdictType</name>
    <message>
        <source>Undefined</source>
        <translation>Не определен</translation>
    </message>
    <message>
        <source>Riskware</source>
        <translation>Потенциально опасное ПО</translation>
    </message>
    <message>
        <source>Pornware</source>
        <translation>Порнографическое ПО</translation>
    </message>
    <message>
        <source>Adware</source>
        <translation>Рекламное ПО</translation>
    </message>
    <message>
        <source>Malware</source>
        <translation>Вредоносное ПО</translation>
    </message>
    <message>
        <source>Trojware</source>
        <translation>Троянская программа</translation>
    </message>
    <message>
        <source>Virware</source>
        <translation>Вирус</translation>
    </message>
</context>
<context>
    <name>VigilManagerMessage</name>
    <message>
        <source>bases date: %1</source>
        <translation>дата баз: %1</translation>
    </message>
    <message>
        <source>days passed: %1</source>
        <translation>прошло дней: %1</translation>
    </message>
    <message>
        <source>update url: %1</source>
        <translation>адрес обновления: %1</translation>
    </message>
    <message>
        <source>reason: %1</source>
        <translation>причина: %1</translation>
    </message>
    <message>
        <source>module name: %1</source>
        <translation>имя модуля: %1</translation>
    </message>
    <message>
        <source>task ID: %1</source>
        <translation>ID задачи: %1</translation>
    </message>
    <message>
        <source>previous task state: %1</source>
        <translation>предыдущее состояние задачи: %1</translation>
    </message>
    <message>
        <source>current task state: %1</source>
        <translation>текущее состояние задачи: %1</translation>
    </message>
    <message>
        <source>change reason: %1</source>
        <translation>причина изменения: %1</translation>
    </message>
    <message>
        <source>object: %1</source>
        <translation>объект: %1</translation>
    </message>
    <message>
        <source>packer: %1</source>
        <translation>упаковщик: %1</translation>
    </message>
    <message>
        <source>threat name: %1</source>
        <translation>название угрозы: %1</translation>
    </message>
    <message>
        <source>verdict: %1</source>
        <translation>вердикт: %1</translation>
    </message>
    <message>
        <source>danger level: %1</source>
        <translation>уровень опасности: %1</translation>
    </message>
    <message>
        <source>detect certainty: %1</source>
        <translation>достоверность обнаружения: %1</translation>
    </message>
    <message>
        <source>result: %1</source>
        <translation>результат: %1</translation>
    </message>
    <message>
        <source>info: %1</source>
        <translation>сведения: %1</translation>
    </message>
    <message>
        <source>size: %1</source>
        <translation>размер: %1</translation>
    </message>
    <message>
        <source>size limit: %1</source>
        <translation>ограничение размера: %1</translation>
    </message>
    <message>
        <source>soft size limit: %1</source>
        <translation>мягкое ограничение размера: %1</translation>
    </message>
    <message>
        <source>date from: %1</source>
        <translation>дата с: %1</translation>
    </message>
    <message>
        <source>date to: %1</source>
        <translation>дата по: %1</translation>
    </message>
    <message>
        <source>path: %1</source>
        <translation>путь: %1</translation>
    </message>
    <message>
        <source>event ID: %1</source>
        <translation>ID события: %1</translation>
    </message>
    <message>
        <source>Zerhold</source>
        <translation>Zerhold</translation>
    </message>
    <message>
        <source>Anti-Virus bases attached</source>
        <translation>Антивирусные базы подключены</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Антивирусные базы устарели</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Антивирусные базы сильно устарели</translation>
    </message>
    <message>
        <source>Update source selected</source>
        <translation>Выбран источник обновлений</translation>
    </message>
    <message>
        <source>Update source NOT selected</source>
        <translation>Источник обновлений НЕ выбран</translation>
    </message>
    <message>
        <source>Nothing to update</source>
        <translation>Нечего обновлять</translation>
    </message>
    <message>
        <source>Module downloaded</source>
        <translation>Модуль загружен</translation>
    </message>
    <message>
        <source>Module NOT downloaded</source>
        <translation>Модуль НЕ загружен</translation>
    </message>
    <message>
        <source>Anti-Virus bases integrity check OK</source>
        <translation>Проверка целостности антивирусных баз пройдена</translation>
    </message>
    <message>
        <source>Anti-Virus bases integrity check failed</source>
        <translation>Проверка целостности антивирусных баз не пройдена</translation>
    </message>
    <message>
        <source>Module retranslated</source>
        <translation>Модуль ретранслирован</translation>
    </message>
    <message>
        <source>Module NOT retranslated</source>
        <translation>Модуль НЕ ретранслирован</translation>
    </message>
    <message>
        <source>Update error</source>
        <translation>Ошибка обновления</translation>
    </message>
    <message>
        <source>Retranslation error</source>
        <translation>Ошибка ретрансляции</translation>
    </message>
    <message>
        <source>Anti-Virus bases rollback completed</source>
        <translation>Откат антивирусных баз завершен</translation>
    </message>
    <message>
        <source>Anti-Virus bases rollback error</source>
        <translation>Ошибка отката антивирусных баз</translation>
    </message>
    <message>
        <source>Anti-Virus bases applied</source>
        <translation>Антивирусные базы применены</translation>
    </message>
    <message>
        <source>Packed object detected</source>
        <translation>Обнаружен упакованный объект</translation>
    </message>
    <message>
        <source>Threat detected</source>
        <translation>Обнаружена угроза</translation>
    </message>
    <message>
        <source>Object processed</source>
        <translation>Объект обработан</translation>
    </message>
    <message>
        <source>Object not processed</source>
        <translation>Объект не обработан</translation>
    </message>
    <message>
        <source>Object processing error</source>
        <translation>Ошибка обработки объекта</translation>
    </message>
    <message>
        <source>Object disinfected</source>
        <translation>Объект вылечен</translation>
    </message>
    <message>
        <source>Object not disinfected</source>
        <translation>Объект не вылечен</translation>
    </message>
    <message>
        <source>Object deleted</source>
        <translation>Объект удален</translation>
    </message>
    <message>
        <source>Object blocked</source>
        <translation>Объект заблокирован</translation>
    </message>
    <message>
        <source>Object actions completed</source>
        <translation>Действия над объектом выполнены</translation>
    </message>
    <message>
        <source>Task settings changed</source>
        <translation>Параметры задачи изменены</translation>
    </message>
    <message>
        <source>Task state changed</source>
        <translation>Состояние задачи изменилось</translation>
    </message>
    <message>
        <source>OAS task error</source>
        <translation>Ошибка задачи проверки при доступе</translation>
    </message>
    <message>
        <source>ODS task error</source>
        <translation>Ошибка задачи проверки по требованию</translation>
    </message>
    <message>
        <source>Application started</source>
        <translation>Приложение запущено</translation>
    </message>
    <message>
        <source>Application stopped</source>
        <translation>Приложение остановлено</translation>
    </message>
    <message>
        <source>Application settings changed</source>
        <translation>Параметры приложения изменены</translation>
    </message>
    <message>
        <source>Object added to quarantine</source>
        <translation>Объект помещен в карантин</translation>
    </message>
    <message>
        <source>Object added to backup</source>
        <translation>Объект помещен в резервное хранилище</translation>
    </message>
    <message>
        <source>Object removed from quarantine</source>
        <translation>Объект удален из карантина</translation>
    </message>
    <message>
        <source>Object removed from backup</source>
        <translation>Объект удален из резервного хранилища</translation>
    </message>
    <message>
        <source>Object restored from quarantine</source>
        <translation>Объект восстановлен из карантина</translation>
    </message>
    <message>
        <source>Object restored from backup</source>
        <translation>Объект восстановлен из резервного хранилища</translation>
    </message>
    <message>
        <source>Size limit reached</source>
        <translation>Достигнуто ограничение размера</translation>
    </message>
    <message>
        <source>Soft size limit reached</source>
        <translation>Достигнуто мягкое ограничение размера</translation>
    </message>
    <message>
        <source>Failed to add object to quarantine</source>
        <translation>Не удалось поместить объект в карантин</translation>
    </message>
    <message>
        <source>Failed to add object to backup</source>
        <translation>Не удалось поместить объект в резервное хранилище</translation>
    </message>
    <message>
        <source>Object curable</source>
        <translation>Объект можно вылечить</translation>
    </message>
    <message>
        <source>False detect</source>
        <translation>Ложное срабатывание</translation>
    </message>
    <message>
        <source>Object protected by password</source>
        <translation>Объект защищен паролем</translation>
    </message>
    <message>
        <source>Object corrupted</source>
        <translation>Объект поврежден</translation>
    </message>
    <message>
        <source>Events moved</source>
        <translation>События перемещены</translation>
    </message>
    <message>
        <source>Events erased</source>
        <translation>События удалены</translation>
    </message>
    <message>
        <source>Unknown event</source>
        <translation>Неизвестное событие</translation>
    </message>
    <message>
        <source>No files found to scan</source>
        <translation>Не найдено файлов для проверки</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>Anti-Virus is not available. Please contact your system administrator.</source>
        <translation>Антивирус недоступен. Обратитесь к системному администратору.</translation>
    </message>
    <message>
        <source>The events could not be read from the event log.</source>
        <translation>Не удалось прочитать события из журнала событий.</translation>
    </message>
</context>
</TS>
