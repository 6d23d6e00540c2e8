/** The full-screen "Now playing" overlay over the Lounge while a game runs; back dismisses it for that game. */
import type { ArtRecord } from '../../data/library/types';
import { useActionHandler } from '../../input/actions';
import { loungeText } from '../../texts/lounge';
import { textFor } from '../../texts/page';
import { Cover } from './Cover';

export function NowPlayingOverlay({
  appId,
  name,
  art,
  onDismiss,
}: {
  appId: number;
  name: string | null;
  art: ArtRecord | undefined;
  onDismiss: () => void;
}) {
  useActionHandler((action) => {
    if (action === 'back') onDismiss();
  });
  const shown = name ?? textFor.appFallbackName(appId);
  return (
    <section className="lounge-screen lounge-now-playing" role="dialog" aria-label={loungeText.nowPlaying}>
      <div className="lounge-now-cover">
        <Cover appId={appId} name={shown} art={art} />
      </div>
      <p className="lounge-now-label">{loungeText.nowPlaying}</p>
      <h2>{shown}</h2>
      <p>{loungeText.comeBack}</p>
    </section>
  );
}
