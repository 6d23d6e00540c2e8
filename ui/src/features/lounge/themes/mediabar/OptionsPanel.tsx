/** The media bar's options panel for one game: Play or Install, the More items, and an information view. */
import { useState } from 'react';
import { dayText, sizeText } from '../../../../formats/values';
import type { GameEntry } from '../../../../data/library/types';
import { useActionHandler } from '../../../../input/actions';
import { playSound } from '../../../../sound/playback';
import { loungeText, mediaBarText } from '../../../../texts/lounge';
import { moreItems } from '../../DetailsScreen';
import { HintBar, type Hint } from '../../HintBar';
import { useLaunch, type LaunchKey } from '../../launch';
import { loungePlaytime } from '../../pivots';

type ItemKey = LaunchKey | 'info';

export function panelItems(game: GameEntry, pending: boolean): Array<{ key: ItemKey; label: string }> {
  return [
    game.installed ? { key: 'play', label: loungeText.play } : { key: 'install', label: loungeText.install },
    ...moreItems(game, pending),
    { key: 'info', label: mediaBarText.information },
  ];
}

export function informationRows(game: GameEntry, pending: boolean, openedAt: number): Array<[string, string]> {
  const rows: Array<[string, string]> = [
    [mediaBarText.status, game.installed ? loungeText.chipInstalled : mediaBarText.notInstalled],
  ];
  if (pending) rows.push([mediaBarText.update, mediaBarText.pending]);
  rows.push(
    game.bnet
      ? [loungeText.launcher, loungeText.battlenet]
      : [loungeText.playtime, loungePlaytime(game.playtime_minutes)],
  );
  if (game.last_played !== null) rows.push([loungeText.lastPlayed, dayText(game.last_played, openedAt)]);
  const size = sizeText(game.size_bytes);
  if (size !== '') rows.push([loungeText.onDisk, size]);
  return rows;
}

export interface OptionsPanelProps {
  game: GameEntry;
  pending: boolean;
  /** Steps to the neighbouring game of the list; false when there is none. */
  onStep: (by: -1 | 1) => boolean;
  onClose: () => void;
}

export function OptionsPanel({ game, pending, onStep, onClose }: OptionsPanelProps) {
  const items = panelItems(game, pending);
  const [focus, setFocus] = useState(0);
  const [info, setInfo] = useState(false);
  const [openedAt] = useState(() => Date.now());
  const { status, launch } = useLaunch(game);

  const run = (key: ItemKey) => {
    if (key === 'info') setInfo(true);
    else launch(key);
  };

  useActionHandler((action) => {
    if (info) {
      if (action === 'back' || action === 'confirm') {
        playSound('back');
        setInfo(false);
      }
      return;
    }
    switch (action) {
      case 'up':
      case 'down': {
        const next = Math.max(0, Math.min(items.length - 1, focus + (action === 'up' ? -1 : 1)));
        if (next !== focus) {
          setFocus(next);
          playSound('move');
        }
        break;
      }
      case 'confirm': {
        const key = items[focus]!.key;
        playSound(key === 'info' ? 'open' : 'confirm');
        run(key);
        break;
      }
      case 'prevTab':
      case 'nextTab':
        onStep(action === 'prevTab' ? -1 : 1);
        break;
      case 'back':
      case 'secondary':
      case 'left':
        playSound('back');
        onClose();
        break;
      default:
        break;
    }
  });

  const hints: Hint[] = info
    ? [{ button: 'back', label: loungeText.back, keyName: 'Esc' }]
    : [
        { button: 'confirm', label: loungeText.select, keyName: 'Enter' },
        { button: 'back', label: loungeText.close, keyName: 'Esc' },
        { button: 'prevTab', label: loungeText.previous, keyName: 'Q' },
        { button: 'nextTab', label: loungeText.next, keyName: 'E' },
      ];

  return (
    <aside className="mediabar-options" aria-label={`${game.name}${mediaBarText.optionsSuffix}`}>
      <h2 className="mediabar-options-name">{game.name}</h2>
      {info ? (
        <dl className="mediabar-info">
          {informationRows(game, pending, openedAt).map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      ) : (
        <div className="mediabar-options-list" role="menu">
          {items.map((item, i) => (
            <button
              key={item.key}
              type="button"
              role="menuitem"
              className={i === focus ? 'mediabar-option focused' : 'mediabar-option'}
              onMouseEnter={() => setFocus(i)}
              onClick={() => run(item.key)}
            >
              {item.label}
            </button>
          ))}
        </div>
      )}
      <p className="lounge-status" role="status">
        {status}
      </p>
      <HintBar hints={hints} />
    </aside>
  );
}
