import { useWriteSetting } from '../../data/settings/writer';
import { settingsText } from '../../texts/settings';
import { Block, CheckRow } from '../../components/formParts';
import { useSettingsQuery } from '../../data/settings/queries';

export function NotificationsSection() {
  const settings = useSettingsQuery().data;
  const writeNotify = useWriteSetting('update_notifications');
  const writeLaunch = useWriteSetting('launch_at_login');
  return (
    <Block title={settingsText.updateNotificationsTitle}>
      <p className="muted">{settingsText.updateNotificationsText}</p>
      <CheckRow
        label={settingsText.notifyUpdates}
        hint={settingsText.notifyUpdatesHint}
        checked={settings?.update_notifications ?? true}
        disabled={writeNotify.isPending}
        onChange={(v) => writeNotify.write(v)}
      />
      <CheckRow
        label={settingsText.launchAtLogin}
        hint={settingsText.launchAtLoginHint}
        checked={settings?.launch_at_login ?? false}
        disabled={writeLaunch.isPending}
        onChange={(v) => writeLaunch.write(v)}
      />
    </Block>
  );
}
