/** The "Play activity" block: the play-sync switch and this machine's name. */
import { useEffect, useState } from 'react';
import { useWriteSetting } from '../../../data/settings/writer';
import { settingsText } from '../../../texts/settings';
import { Block, CheckRow, InfoTip } from '../../../components/formParts';
import { useSettingsQuery } from '../../../data/settings/queries';

export const MACHINE_NAME_MAX = 64;

/** "Save" is usable while sync is on, nothing is being saved and the trimmed field differs from the name. */
export function canSaveMachineName(field: string, stored: string | null, syncOn: boolean, saving: boolean): boolean {
  return syncOn && !saving && field.trim() !== (stored ?? '');
}

function MachineNameForm({ stored, fallback, syncOn }: { stored: string | null; fallback: string; syncOn: boolean }) {
  const write = useWriteSetting('machine_name');
  const [field, setField] = useState(stored ?? '');
  useEffect(() => setField(stored ?? ''), [stored]);
  const canSave = canSaveMachineName(field, stored, syncOn, write.isPending);
  return (
    <form
      className="row name-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (canSave) write.write(field);
      }}
    >
      <label className="field">
        <span>{settingsText.machineName}</span>
        <input
          className="input"
          value={field}
          maxLength={MACHINE_NAME_MAX}
          placeholder={fallback}
          disabled={!syncOn}
          onChange={(e) => setField(e.target.value)}
        />
      </label>
      <button type="submit" className="btn-secondary" disabled={!canSave}>
        {write.isPending ? settingsText.saving : settingsText.save}
      </button>
    </form>
  );
}

export function PlayActivityBlock() {
  const settings = useSettingsQuery().data;
  const writeSync = useWriteSetting('play_sync_enabled');
  const syncOn = settings?.play_sync_enabled ?? true;
  return (
    <Block
      title={settingsText.playTitle}
      extra={<InfoTip label={settingsText.whatGetsShared} text={settingsText.playTip} />}
    >
      <CheckRow
        label={settingsText.playSync}
        checked={syncOn}
        disabled={writeSync.isPending}
        onChange={(v) => writeSync.write(v)}
      />
      <MachineNameForm
        stored={settings?.machine_name ?? null}
        fallback={settings?.default_machine_name ?? ''}
        syncOn={syncOn}
      />
    </Block>
  );
}
