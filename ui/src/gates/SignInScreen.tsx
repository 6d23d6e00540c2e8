import { BrandMark } from '../components/BrandMark';
import { useStartSteamSignIn } from '../data/account/queries';
import { text, textFor } from '../texts/page';
import { openExternal } from '../data/settings/shell';

/** The second gate: sign in with Steam in the browser; the outcome arrives as an event at the root. */
export function SignInScreen({ lastError }: { lastError: string | null }) {
  const start = useStartSteamSignIn();
  const signIn = () => {
    start.mutate(undefined, {
      onSuccess: (url) => void openExternal(url).catch(() => {}),
    });
  };
  return (
    <div className="canvas gate">
      <BrandMark size="hero" />
      <p className="muted">{text.signInBody}</p>
      <button type="button" className="btn-primary" disabled={start.isPending} onClick={signIn}>
        {start.isPending ? text.signInOpening : text.signInButton}
      </button>
      {lastError !== null && (
        <p className="error-line" role="alert">
          {textFor.signInFailed(lastError)}
        </p>
      )}
    </div>
  );
}
