/** The "Lounge" block: open it, its theme, shelf style, sounds and start-up choices. */
import { loungeActions } from '../../../data/state/lounge';
import { useSessionQuery } from '../../../data/settings/session';
import { useWriteSetting } from '../../../data/settings/writer';
import { asSoundSet, playSound, prepareSounds, setSoundVolume } from '../../../sound/playback';
import { settingsText } from '../../../texts/settings';
import { Block, CheckRow, Switch } from '../../../components/formParts';
import { useSettingsQuery } from '../../../data/settings/queries';

const THEMES = [
  { value: 'grid', label: 'Grid', description: 'Large cover grid with category tabs' },
  { value: 'mediabar', label: 'Media bar', description: 'Inspired by the PS3: a category bar with game lists' },
  { value: 'shelf', label: 'Game shelf', description: 'Game cases on store shelves' },
  { value: 'bookshelf', label: 'Bookshelf', description: 'Game spines on wooden bookshelves' },
] as const;

const SHELF_STYLES = [
  { value: 'metal', label: 'Metal' },
  { value: 'wood', label: 'Wood' },
  { value: 'neon', label: 'Neon' },
] as const;

const VOLUMES = [
  { value: '100', label: '100%' },
  { value: '60', label: '60%' },
  { value: '30', label: '30%' },
  { value: '0', label: 'Off' },
] as const;

const SOUND_SETS = [
  { value: 'wood', label: 'Wood' },
  { value: 'glass', label: 'Glass' },
  { value: 'air', label: 'Air' },
] as const;

function ThemeCards({ theme }: { theme: string }) {
  const write = useWriteSetting('big_screen_theme');
  return (
    <div className="theme-cards" role="radiogroup" aria-label={settingsText.loungeThemeLabel}>
      {THEMES.map((t) => (
        <button
          key={t.value}
          type="button"
          role="radio"
          aria-checked={t.value === theme}
          className="theme-card"
          onClick={() => write.write(t.value)}
        >
          <strong>{t.label}</strong>
          <span className="muted">{t.description}</span>
        </button>
      ))}
    </div>
  );
}

/** Plays the chosen set's "open" sound at the stored volume, so that a choice can be heard at once. */
function previewSoundSet(set: string, volume: string | undefined) {
  if (volume === '0') return;
  setSoundVolume(Number(volume ?? '60') / 100);
  prepareSounds(asSoundSet(set));
  playSound('open');
}

export function LoungeBlock() {
  const settings = useSettingsQuery().data;
  const gameMode = useSessionQuery().data?.game_mode === true;
  const writeShelf = useWriteSetting('big_screen_shelf_style');
  const writeVolume = useWriteSetting('big_screen_sound_volume');
  const writeSoundSet = useWriteSetting('big_screen_sound_set');
  const writeOnStart = useWriteSetting('big_screen_on_start');
  const writeQuit = useWriteSetting('game_mode_quit_on_play');
  const theme = settings?.big_screen_theme ?? 'grid';

  return (
    <Block title={settingsText.loungeTitle}>
      <p className="muted">{settingsText.loungeText}</p>
      <div>
        <button type="button" className="btn-primary" onClick={() => loungeActions.setActive(true)}>
          {settingsText.openLounge}
        </button>
      </div>
      <ThemeCards theme={theme} />
      {theme === 'shelf' && (
        <>
          <h4>{settingsText.shelves}</h4>
          <Switch
            label={settingsText.shelfStyleLabel}
            options={SHELF_STYLES}
            value={settings?.big_screen_shelf_style ?? 'metal'}
            onChange={(v) => writeShelf.write(v)}
          />
        </>
      )}
      <h4>{settingsText.sounds}</h4>
      <div className="row wrap">
        <Switch
          label={settingsText.soundVolumeLabel}
          options={VOLUMES}
          value={settings?.big_screen_sound_volume ?? '60'}
          onChange={(v) => writeVolume.write(v)}
        />
        <Switch
          label={settingsText.soundStyleLabel}
          options={SOUND_SETS}
          value={settings?.big_screen_sound_set ?? 'wood'}
          onChange={(v) => {
            writeSoundSet.write(v);
            previewSoundSet(v, settings?.big_screen_sound_volume);
          }}
        />
      </div>
      <CheckRow
        label={settingsText.startInLounge}
        hint={settingsText.startInLoungeHint}
        checked={settings?.big_screen_on_start ?? false}
        disabled={writeOnStart.isPending}
        onChange={(v) => writeOnStart.write(v)}
      />
      {gameMode && (
        <CheckRow
          label={settingsText.quitOnPlay}
          hint={settingsText.quitOnPlayHint}
          checked={settings?.game_mode_quit_on_play ?? true}
          disabled={writeQuit.isPending}
          onChange={(v) => writeQuit.write(v)}
        />
      )}
    </Block>
  );
}
