/** The game details dialog as the other views open it: its chunk loads when a dialog first opens. */
import { lazyPart } from '../../components/lazyPart';
import type { GameDetailsProps } from './GameDetailsDialog';

const details = lazyPart(() => import('./GameDetailsDialog').then((m) => m.GameDetailsDialog));

export const loadDetails = details.load;

export function GameDetailsDialog(props: GameDetailsProps) {
  if (!props.open || props.record === null) return null;
  return <details.Part {...props} />;
}
