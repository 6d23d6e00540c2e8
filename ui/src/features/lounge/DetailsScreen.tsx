/** The Lounge's game details: facts, chips, Play or Install, More and Back, the status line and stepping. */
import { useState, type ComponentType } from 'react';
import { headerArt } from '../../data/library/games';
import { dayText, sizeText } from '../../formats/values';
import type { ArtRecord, GameEntry } from '../../data/library/types';
import { useActionHandler } from '../../input/actions';
import { playSound } from '../../sound/playback';
import { loungeText } from '../../texts/lounge';
import { Cover } from './Cover';
import { HintBar, type Hint } from './HintBar';
import { useLaunch, type LaunchKey } from './launch';
import { loungePlaytime } from './pivots';
import { PopupMenu, type MenuItem } from './PopupMenu';

export interface DetailsAction {
  key: 'play' | 'install' | 'more' | 'back';
  label: string;
}

export function detailsActions(game: GameEntry): DetailsAction[] {
  return [
    game.installed ? { key: 'play', label: loungeText.play } : { key: 'install', label: loungeText.install },
    { key: 'more', label: loungeText.more },
    { key: 'back', label: loungeText.back },
  ];
}

/** The More menu's entries as (launch key, label). */
export function moreItems(game: GameEntry, pending: boolean): Array<{ key: LaunchKey; label: string }> {
  if (game.bnet) {
    return [{ key: 'details', label: pending ? loungeText.updateInBattlenet : loungeText.openInBattlenet }];
  }
  const items: Array<{ key: LaunchKey; label: string }> = [
    { key: 'details', label: loungeText.openInSteam },
    { key: 'controller', label: loungeText.controllerLayout },
    { key: 'news', label: loungeText.patchNotes },
  ];
  if (game.installed) items.push({ key: 'uninstall', label: loungeText.uninstall });
  return items;
}

export function detailsFacts(game: GameEntry, openedAt: number): Array<[string, string]> {
  const facts: Array<[string, string]> = [
    game.bnet
      ? [loungeText.launcher, loungeText.battlenet]
      : [loungeText.playtime, loungePlaytime(game.playtime_minutes)],
  ];
  if (game.last_played !== null) facts.push([loungeText.lastPlayed, dayText(game.last_played, openedAt)]);
  const size = game.size_bytes === null ? '' : sizeText(game.size_bytes);
  if (size !== '') facts.push([loungeText.onDisk, size]);
  return facts;
}

/** What a theme's own layout receives: the screen's state and its actions, already wired to input. */
export interface DetailsLayoutProps {
  game: GameEntry;
  art: ArtRecord | undefined;
  pending: boolean;
  facts: Array<[string, string]>;
  actions: DetailsAction[];
  focus: number;
  onHover: (index: number) => void;
  onRun: (key: DetailsAction['key']) => void;
  status: string | null;
  fromRect: DOMRect | null;
}

/** A theme's changes to the details: a case in place of the cover (with the trigger hints), or a whole layout. */
export interface DetailsLook {
  Case?: ComponentType<{ game: GameEntry; art: ArtRecord | undefined; facts: Array<[string, string]> }>;
  Layout?: ComponentType<DetailsLayoutProps>;
}

export interface DetailsScreenProps {
  game: GameEntry;
  art: ArtRecord | undefined;
  pending: boolean;
  look?: DetailsLook;
  fromRect?: DOMRect | null;
  /** Steps to the game before (−1) or after (+1); false at either end. */
  onStep: (by: -1 | 1) => boolean;
  onClose: () => void;
}

export function DetailsScreen({ game, art, pending, look = {}, fromRect = null, onStep, onClose }: DetailsScreenProps) {
  const actions = detailsActions(game);
  const [focus, setFocus] = useState(0);
  const [moreOpen, setMoreOpen] = useState(false);
  const [openedAt] = useState(() => Date.now());
  const { status, launch } = useLaunch(game);

  const run = (key: DetailsAction['key']) => {
    if (key === 'back') onClose();
    else if (key === 'more') setMoreOpen(true);
    else launch(key);
  };

  useActionHandler((action) => {
    switch (action) {
      case 'left':
      case 'up':
      case 'right':
      case 'down': {
        const by = action === 'left' || action === 'up' ? -1 : 1;
        const next = Math.max(0, Math.min(actions.length - 1, focus + by));
        if (next !== focus) {
          setFocus(next);
          playSound('move');
        }
        break;
      }
      case 'confirm': {
        const key = actions[focus]!.key;
        playSound(key === 'back' ? 'back' : key === 'more' ? 'open' : 'confirm');
        run(key);
        break;
      }
      case 'back':
        playSound('back');
        onClose();
        break;
      case 'prevTab':
      case 'nextTab':
        if (onStep(action === 'prevTab' ? -1 : 1)) playSound('move');
        break;
      default:
        break;
    }
  }, !moreOpen);

  const items: MenuItem[] = moreItems(game, pending).map((item) => ({
    ...item,
    run: () => {
      setMoreOpen(false);
      launch(item.key);
    },
  }));

  const facts = detailsFacts(game, openedAt);
  const hints: Hint[] = [
    { button: 'confirm', label: loungeText.select, keyName: 'Enter' },
    { button: 'back', label: loungeText.back, keyName: 'Esc' },
    { button: 'prevTab', label: loungeText.previous, keyName: 'Q' },
    { button: 'nextTab', label: loungeText.next, keyName: 'E' },
    ...(look.Case
      ? [
          { button: 'leftTrigger' as const, keyName: 'Z' },
          { button: 'rightTrigger' as const, label: loungeText.turn, keyName: 'C' },
        ]
      : []),
  ];
  const more = moreOpen && <PopupMenu items={items} form={{ kind: 'centred' }} onClose={() => setMoreOpen(false)} />;

  if (look.Layout) {
    return (
      <>
        <look.Layout
          game={game}
          art={art}
          pending={pending}
          facts={facts}
          actions={actions}
          focus={focus}
          onHover={setFocus}
          onRun={run}
          status={status}
          fromRect={fromRect}
        />
        <HintBar hints={hints} />
        {more}
      </>
    );
  }

  return (
    <section className="lounge-screen lounge-details" aria-label={game.name}>
      <div className="lounge-details-bg" style={{ backgroundImage: `url("${headerArt(game.app_id, art)}")` }} />
      <div className="lounge-details-body">
        <div className="lounge-details-cover">
          {look.Case ? (
            <look.Case game={game} art={art} facts={facts} />
          ) : (
            <Cover appId={game.app_id} name={game.name} art={art} />
          )}
        </div>
        <div className="lounge-details-text">
          <h2 className="lounge-details-name">{game.name}</h2>
          <div className="lounge-chips">
            <span className="lounge-chip">
              {game.installed ? loungeText.chipInstalled : loungeText.chipNotInstalled}
            </span>
            {pending && <span className="lounge-chip warn">{loungeText.chipUpdatePending}</span>}
          </div>
          <dl className="lounge-facts">
            {facts.map(([label, value]) => (
              <div key={label}>
                <dt>{label}</dt>
                <dd>{value}</dd>
              </div>
            ))}
          </dl>
          <div className="lounge-actions">
            {actions.map((action, i) => (
              <button
                key={action.key}
                type="button"
                className={i === focus ? 'lounge-action focused' : 'lounge-action'}
                onMouseEnter={() => setFocus(i)}
                onClick={() => run(action.key)}
              >
                {action.label}
              </button>
            ))}
          </div>
          <p className="lounge-status" role="status">
            {status}
          </p>
        </div>
      </div>
      <HintBar hints={hints} />
      {more}
    </section>
  );
}
